// Face-masked snapshots: detect with the face package, paint the widened boxes black.
#include "analytics/face_snapshot.h"

#include "analytics/frame_scaler.h"
#include "analytics/yolox_decode.h"
#include "analytics/yolox_runner.h"
#include "base/sys_log.h"


extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace VextoraAnalytics {

// Both readFaceModel and makeFaceSnapshot apply this check, so a manifest that reached
// makeFaceSnapshot by another route is held to the same rule.
bool acceptableFaceModel(const NativeModelManifest& manifest)
{
    return manifest.purpose == QLatin1String(kFaceModelPurpose) && manifest.options.classes == 1
        && !manifest.options.personClassId.has_value();
}

std::optional<NativeModelManifest> readFaceModel(const QString& path)
{
    // An empty path is answered here without trying to read a package.
    if (path.isEmpty())
        return std::nullopt;
    std::optional<NativeModelManifest> manifest = readNativeModelManifest(path);
    if (!manifest || !acceptableFaceModel(*manifest))
        return std::nullopt;
    return manifest;
}

// On a 100 x 50 picture, a face from 0.4 to 0.6 both ways has x 40, w 20, y 20 and h 10. The mask
// then runs from column 35 up to 65 and from row 17 up to 33, which is 30 x 16 pixels.
QRect faceMaskRect(const ObjectDetection& face, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const double x = face.left * width;
    const double y = face.top * height;
    const double w = (face.right - face.left) * width;
    const double h = (face.bottom - face.top) * height;
    // NaN compares false with everything, so w <= 0 alone would let it through to the int casts
    // below. An inverted or flat box ends here too.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
        return {};
    // Rounded outwards, then clipped: edges are kept as doubles until they are
    // inside the picture, so a huge box cannot overflow an int. An edge within a
    // millionth of a pixel of a whole one is that pixel (0.3 x 50 is not exactly 15).
    constexpr double kSlack = 1e-6;
    const double left = std::max(0.0, std::floor(x - 0.25 * w + kSlack));
    const double top = std::max(0.0, std::floor(y - 0.3 * h + kSlack));
    // Starting a quarter width left of x and adding 1.5 widths ends a quarter width right of the
    // box. The next line does the same with 0.3 and 1.6 of the height.
    const double right = std::min(double(width), std::ceil(x - 0.25 * w + 1.5 * w - kSlack));
    const double bottom = std::min(double(height), std::ceil(y - 0.3 * h + 1.6 * h - kSlack));
    if (right <= left || bottom <= top)
        return {};
    // A QRect built from two corners includes both of them, while right and bottom are exclusive
    // here, hence the minus one.
    return QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1));
}

FaceSnapshot makeFaceSnapshot(const AVFrame& frame, const NativeModelManifest& manifest)
{
    if (!acceptableFaceModel(manifest))
        return {};
    const YoloXOptions& options = manifest.options;
    std::string error;
    std::unique_ptr<YoloXRunner> runner = loadNativeYoloXRunner(
        manifest.paramPath.toStdString(), manifest.weightsPath.toStdString(), manifest.inputBlob.toStdString(),
        manifest.outputBlob.toStdString(), options, error);
    if (!runner) {
        log_ios_print(LL_WARN, "[FaceSnapshot] the face model did not load: %s\r\n", error.c_str());
        return {};
    }

    VideoFrameScaler scaler;
    // Upscaling is allowed here, so a small frame is also enlarged until it touches a side of the
    // network input.
    const OwnedFrame fitted = scaler.fitRgb(frame, options.inputWidth, options.inputHeight, true);
    if (!fitted)
        return {};
    std::vector<uint8_t> input;
    if (!letterboxBgr(*fitted, options.inputWidth, options.inputHeight, input))
        return {};
    const std::optional<std::vector<float>> head = runner->infer(input, options.inputWidth, options.inputHeight);
    if (!head)
        return {};
    const std::optional<std::vector<ObjectDetection>> faces =
        decodeYoloXOutput(*head, options, fitted->width, fitted->height, {});
    if (!faces || faces->empty())
        return {};

    // Scaled again from the source rather than from the network's small picture. The boxes are
    // fractions of the picture, so they fit this size as well.
    const OwnedFrame picture = scaler.fitRgb(frame, kFaceSnapshotMaxWidth, kFaceSnapshotMaxHeight, false);
    if (!picture)
        return {};
    // The inner QImage only borrows the frame's padded rows. The conversion to another format
    // gives the image its own pixels, which outlive picture.
    QImage image = QImage(picture->data[0], picture->width, picture->height, picture->linesize[0],
                          QImage::Format_RGB888)
                       .convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return {};
    int masked = 0;
    for (const ObjectDetection& face : *faces) {
        const QRect rect = faceMaskRect(face, image.width(), image.height());
        if (rect.isEmpty())
            continue;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            // The rectangle is already clipped to the image, so the row needs no bounds check. Its
            // right column is inclusive, hence the plus one for the end of the fill.
            std::fill(row + rect.left(), row + rect.right() + 1, qRgb(0, 0, 0));
        }
        ++masked;
    }
    // With boxes found but none painted, the result is empty rather than an unmasked picture.
    if (masked == 0)
        return {};
    return {image, masked};
}

} // namespace VextoraAnalytics
