// How the window answers for features that are not built yet: the operator gets
// one "Tips" box naming the feature, the log one INFO line; internal calls log
// once per name. Nothing pretends to have worked.
#include "ui/main/onvifclient.h"

#include "base/sys_log.h"
#include "ui/kit/prompt.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QMutex>
#include <QSet>

void OnvifClient::reportNotAvailable(const QString& feature, QAbstractButton* checked)
{
    if (checked != nullptr && checked->isChecked()) {
        // Exclusive buttons (auto or in a group) cannot be unchecked while exclusive.
        QButtonGroup* group = checked->group();
        const bool groupExclusive = group != nullptr && group->exclusive();
        const bool exclusive = checked->autoExclusive();
        const bool blocked = checked->blockSignals(true);
        if (group != nullptr)
            group->setExclusive(false);
        checked->setAutoExclusive(false);
        checked->setChecked(false);
        checked->setAutoExclusive(exclusive);
        if (group != nullptr)
            group->setExclusive(groupExclusive);
        checked->blockSignals(blocked);
    }
    // A checkable menu entry that led here is put back as well.
    if (auto* action = qobject_cast<QAction*>(sender()); action != nullptr && action->isChecked()) {
        const bool blocked = action->blockSignals(true);
        action->setChecked(false);
        action->blockSignals(blocked);
    }
    log_ios_print(LL_INFO, "[MAIN] %s is not available yet\n", feature.toUtf8().constData());
    PromptRequest request;
    request.icon = QMessageBox::Information;
    request.title = tr("Tips");
    request.text = tr("%1 is not available yet.").arg(feature);
    Prompt::message(this, request);
}

void OnvifClient::logNotAvailableOnce(const char* name)
{
    static QMutex mutex;
    static QSet<QByteArray> logged;
    {
        QMutexLocker lock(&mutex);
        if (logged.contains(name))
            return;
        logged.insert(name);
    }
    log_ios_print(LL_INFO, "[MAIN] %s: not available yet\n", name);
}
