// Widening windows to their titles.
#include "ui/kit/title_fit.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The frame's icon, minimise, maximise and close buttons and its margins, which the
// title shares the bar with.
constexpr int kTitleBarReserve = 160;

class TitleFitFilter : public QObject {
public:
    explicit TitleFitFilter(QWidget& window) : QObject(&window), window_(window)
    {
        setObjectName(QLatin1String(kFilterName));
    }
    static constexpr const char* kFilterName = "vxTitleFit";

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ &&
            (event->type() == QEvent::Show || (event->type() == QEvent::WindowTitleChange && window_.isVisible())))
            widenToTitle(window_);
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

int titleFitWidth(const QWidget& window)
{
    // The platform appends the display name after an em dash, unless the title
    // already ends with it.
    QString shown = window.windowTitle();
    shown.remove(QStringLiteral("[*]"));
    const QString displayName = QGuiApplication::applicationDisplayName();
    if (!displayName.isEmpty() && !shown.endsWith(displayName))
        shown += (shown.isEmpty() ? QString() : QStringLiteral(" \u2014 ")) + displayName;
    // Window managers commonly draw titles bold in the desktop's title font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const int needed = QFontMetrics(font).horizontalAdvance(shown) + kTitleBarReserve;
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? std::min(needed, screen->availableGeometry().width()) : needed;
}

void widenToTitle(QWidget& window)
{
    if (!window.isWindow())
        return;
    const int needed = std::min(titleFitWidth(window), window.maximumWidth());
    if (window.isVisible() || window.testAttribute(Qt::WA_Resized)) {
        if (window.width() < needed)
            window.resize(needed, window.height());
        return;
    }
    window.ensurePolished();
    const QSize hint = window.sizeHint().expandedTo(window.minimumSizeHint()).expandedTo(window.minimumSize());
    if (hint.width() < needed)
        window.resize(needed, hint.height());
}

void keepTitleWhole(QWidget& window)
{
    // Once per window, however often it is run.
    if (window.findChild<QObject*>(QLatin1String(TitleFitFilter::kFilterName), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    window.installEventFilter(new TitleFitFilter(window));
}
