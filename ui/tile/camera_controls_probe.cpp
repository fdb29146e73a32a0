// The camera-controls panel's reads of the camera, run on a worker (see
// camera_controls_probe.h).
#include "ui/tile/camera_controls_probe.h"

#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/imaging/img_req.h"
#include "onvif/services/media/trt_res.h"
#include "onvif/services/media2/tr2_req.h"
#include "onvif/services/media2/tr2_res.h"
#include "onvif/services/ptz/ptz_req.h"
#include "onvif/services/ptz/ptz_res.h"

#include <cstring>

namespace {

// Asks a camera, through blocking ONVIF calls, for its PTZ node, its presets and the focus moves
// of one video source. run() picks the reads from the question's flags and fills the answer piece
// by piece; a failed read does not stop the later ones, it only turns the result false. Focus
// needs a source token first, which videoSourceToken() finds by trying several origins in turn.
// Responses are zeroed before each call, and the lists they return are freed here.
bool readNode(ONVIF_DEVICE& camera, const QByteArray& nodeToken, onvif_PTZNode& node)
{
    if (!nodeToken.isEmpty()) {
        ptz_GetNode_REQ req;
        memset(&req, 0, sizeof(req));
        copyTextField(req.NodeToken, nodeToken);
        ptz_GetNode_RES res;
        memset(&res, 0, sizeof(res));
        if (!onvif_ptz_GetNode(&camera, &req, &res))
            return false;
        node = res.PTZNode;
        return true;
    }
    ptz_GetNodes_RES res;
    memset(&res, 0, sizeof(res));
    const bool found = onvif_ptz_GetNodes(&camera, nullptr, &res) && res.PTZNode != nullptr;
    if (found)
        node = res.PTZNode->PTZNode;
    // Reached after a failed call too, so a partly filled list is still released; the first entry
    // has to be assigned to node before this.
    onvif_free_PTZNodes(&res.PTZNode);
    return found;
}

// Appends name and token pairs without clearing presets, so the caller passes an empty list. A
// camera that answers with no presets still counts as a success.
bool readPresets(ONVIF_DEVICE& camera, const QByteArray& profileToken, QList<QPair<QString, QString>>& presets)
{
    ptz_GetPresets_REQ req;
    memset(&req, 0, sizeof(req));
    copyTextField(req.ProfileToken, profileToken);
    ptz_GetPresets_RES res;
    memset(&res, 0, sizeof(res));
    const bool ok = onvif_ptz_GetPresets(&camera, &req, &res) != 0;
    if (ok)
        for (_PTZPresetList* p = res.PTZPresets; p != nullptr; p = p->next)
            presets.append({textField(p->PTZPreset.Name), textField(p->PTZPreset.token)});
    onvif_free_PTZPresets(&res.PTZPresets);
    return ok;
}

} // namespace

// Each origin is tried only while token is still empty, so the order of the blocks is the order of
// preference. A token given in the question ends the search even when it proves too long, and the
// result is then empty.
QByteArray CameraControlsProbe::videoSourceToken(ONVIF_DEVICE& camera, const Question& question, size_t limit)
{
    QByteArray token = question.sourceToken;
    if (token.isEmpty() && question.sourceFromMedia2) {
        tr2_GetConfiguration req;
        memset(&req, 0, sizeof(req));
        req.ProfileTokenFlag = 1;
        copyTextField(req.ProfileToken, question.profileToken);
        tr2_GetVideoSourceConfigurations_RES res;
        memset(&res, 0, sizeof(res));
        if (onvif_tr2_GetVideoSourceConfigurations(&camera, &req, &res) && res.Configurations)
            token = QByteArray(res.Configurations->VideoSourceConfiguration.SourceToken);
        onvif_free_VideoSourceConfigurations(&res.Configurations);
        // An oversized Media2 token is dropped here, not at the end, so that the listed source and
        // the camera's own list still get their turn.
        if (size_t(token.size()) >= limit)
            token.clear();
    }
    if (token.isEmpty())
        token = question.listedSourceToken;
    if (token.isEmpty() && question.sourceFromList) {
        trt_GetVideoSources_RES res;
        memset(&res, 0, sizeof(res));
        // Used only when the camera has exactly one source, and not kept.
        if (onvif_trt_GetVideoSources(&camera, nullptr, &res) && res.VideoSources && res.VideoSources->next == nullptr)
            token = QByteArray(res.VideoSources->VideoSource.token);
        onvif_free_VideoSources(&res.VideoSources);
    }
    // With a limit of 64, a token of 63 bytes passes and one of 64 does not, which leaves room for
    // the terminating zero in the request field.
    if (size_t(token.size()) >= limit)
        return {};
    return token;
}

bool CameraControlsProbe::run(ONVIF_DEVICE& camera, const Question& question, Answer& answer)
{
    bool ok = true;
    if (question.ptz) {
        answer.presetsRead = readPresets(camera, question.profileToken, answer.presets);
        ok = answer.presetsRead;
        if (!question.presetsOnly) {
            answer.nodeFound = readNode(camera, question.nodeToken, answer.node);
            ok = ok && answer.nodeFound;
        }
    }
    if (question.focus && !question.presetsOnly) {
        answer.focusSourceToken = videoSourceToken(camera, question, sizeof(img_GetMoveOptions_REQ::VideoSourceToken));
        if (!answer.focusSourceToken.isEmpty()) {
            img_GetMoveOptions_REQ req;
            memset(&req, 0, sizeof(req));
            copyTextField(req.VideoSourceToken, answer.focusSourceToken);
            answer.focusOffered = onvif_img_GetMoveOptions(&camera, &req, &answer.focusOptions) != 0;
        }
        // Without a source token no request is made and focusOffered keeps its initial false, so
        // the whole run reports failure even if the PTZ reads succeeded.
        ok = ok && answer.focusOffered;
    }
    return ok;
}
