// Completing a layout file's logins from the device list or the operator.
#include "ui/live/layout_file_login.h"

#include "app/device_data.h"
#include "app/layout_login.h"
#include "base/url_util.h"
#include "ui/kit/prompt.h"
#include "ui/devices/setloginuser.h"

#include <QHash>

#include <optional>

namespace {

// Zones that lack a password are completed in two passes. The first takes passwords from the
// device list and notes the index of each zone it could not serve; the second asks the operator
// for those and reuses each answer for zones with the same camera and user. A cancelled question
// empties the zone's stream fields through this helper.
void clearStream(LayoutZone& zone)
{
    zone.url.clear();
    zone.acct.clear();
    zone.pass.clear();
    zone.ip.clear();
    zone.port = 0;
}

} // namespace

void LayoutFileLogin::complete(Layout& layout)
{
    // The device list first, for every zone: the dialogs below run event loops.
    QList<int> asking;
    for (int i = 0; i < layout.zones.size(); ++i) {
        LayoutZone& zone = layout.zones[i];
        if (!LayoutLogin::lacksPassword(zone))
            continue;
        const std::optional<LayoutLogin::Login> login =
            m_store != nullptr ? LayoutLogin::deviceLogin(zone, *m_store) : std::nullopt;
        // Only the password is taken; the zone keeps the user name from the file.
        if (login)
            zone.pass = login->password;
        else
            asking.append(i);
    }
    // One question per camera and user; its answer serves each of their zones.
    QHash<QString, std::optional<LayoutLogin::Login>> answers;
    // The zone reference and the indexes stay in use across a dialog's event loop, so the zone
    // list must not be resized or replaced meanwhile.
    for (int i : asking) {
        LayoutZone& zone = layout.zones[i];
        const std::optional<LayoutLogin::Endpoint> endpoint = LayoutLogin::streamEndpoint(zone.url);
        const QString camera = endpoint ? QStringLiteral("%1:%2").arg(endpoint->host).arg(endpoint->port) : zone.url;
        // Built before zone.acct is overwritten below, so a later zone with the same original user
        // still finds the answer. A URL without a parsed endpoint stands for itself.
        const QString key = camera + QLatin1Char('\n') + zone.acct;
        if (!answers.contains(key)) {
            SetLoginUser dialog(zone.acct, QString(), camera, 0, m_parent, Qt::WindowCloseButtonHint);
            char shown[1024];
            const QString address = QString::fromUtf8(url_for_log(zone.url.toUtf8().constData(), shown, sizeof(shown)));
            dialog.enablePlaybackLogin(camera,
                tr("The layout file keeps no password. Enter the login for %1 to open its video.").arg(address));
            dialog.hideAuthMethod();
            // The dialog's login request is turned into an accept, which ends the exec below with
            // Accepted.
            QObject::connect(&dialog, &SetLoginUser::playbackLoginRequested, &dialog, &QDialog::accept);
            std::optional<LayoutLogin::Login> answer;
            if (Prompt::exec(dialog) == QDialog::Accepted)
                answer = LayoutLogin::Login {dialog.user(), dialog.password()};
            // A cancel is stored too, as an empty optional, so contains() stops the same question
            // from coming up again.
            answers.insert(key, answer);
        }
        // value() returns a copy, and binding it to a const reference keeps it alive for the rest
        // of the iteration.
        const std::optional<LayoutLogin::Login>& answer = answers.value(key);
        if (!answer) {
            clearStream(zone);
            continue;
        }
        // The operator may have typed another user, so both parts are taken.
        zone.acct = answer->user;
        zone.pass = answer->password;
    }
}
