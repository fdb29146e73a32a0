// Device panel splitter: bounds, the grip's click and drag, the remembered width.
#include "ui/main/device_panel_splitter.h"

#include "app/app_settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <cmath>

DevicePanelSplitter::DevicePanelSplitter(QWidget* panel, QWidget* content, QPushButton* grip, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), panel_(panel), content_(content), grip_(grip)
{
    setObjectName(QStringLiteral("devicePanelSplitter"));
    setHandleWidth(0);
    panel_->setMaximumWidth(kMaximumPanelWidth);
    addWidget(panel_);
    addWidget(content_);
    setChildrenCollapsible(false);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    // Only the grip resizes the panel.
    if (QSplitterHandle* between = handle(1))
        between->setAttribute(Qt::WA_TransparentForMouseEvents);

    const int minimum = panel_->minimumWidth();
    // The minimum is applied last and so wins over the upper limit: with a minimum of 200, a
    // stored 900 becomes 680 and a stored 50 becomes 200.
    savedWidth_ = std::max(minimum, std::min(kMaximumPanelWidth, getDevicePanelWidth(minimum)));

    grip_->setFocusPolicy(Qt::StrongFocus);
    grip_->installEventFilter(this);
    connect(grip_, &QPushButton::clicked, this, &DevicePanelSplitter::togglePanel);
    updateGrip();
}

void DevicePanelSplitter::togglePanel()
{
    panel_->setVisible(panel_->isHidden());
    updateGrip();
    applyWidth(savedWidth_);
}

void DevicePanelSplitter::updateGrip()
{
    // isHidden reports the panel's own hidden flag, so the answer holds even while the window
    // itself is not shown yet.
    const bool shown = !panel_->isHidden();
    grip_->setIcon(QIcon(shown ? QStringLiteral(":/res/Resources/leftarrow.png")
                               : QStringLiteral(":/res/Resources/rightarrow.png")));
    grip_->setCursor(shown ? Qt::SplitHCursor : Qt::PointingHandCursor);
    grip_->setToolTip(shown ? QCoreApplication::translate("OnvifClient",
                                  "Drag to resize the device panel. Click to hide it.")
                            : QCoreApplication::translate("OnvifClient", "Show the device panel"));
    grip_->setAccessibleName(QCoreApplication::translate("OnvifClient", "Show or hide the device panel"));
}

int DevicePanelSplitter::boundedWidth(int requested) const
{
    const int minimum = panel_->minimumWidth();
    // A grip 20 wide reserves 380 unless the content needs more, so a width of 1000 leaves 620 and
    // a request for 700 gives 620. At 500 only 120 is left, and the panel's minimum wins.
    const int reserved = std::max({grip_->width() + kReservedVideoWidth, content_->minimumWidth(),
        content_->minimumSizeHint().width()});
    const int room = contentsRect().width() - reserved;
    const int upper = std::max(minimum, std::min(kMaximumPanelWidth, room));
    return std::max(minimum, std::min(requested, upper));
}

void DevicePanelSplitter::applyWidth(int requested)
{
    if (panel_->isHidden())
        return;
    const int width = boundedWidth(requested);
    const int rest = std::max(0, contentsRect().width() - width);
    setSizes({width, rest});
}

// The press and small moves pass on to the button, so a plain click still toggles the panel; once
// a drag starts, its moves and its release are swallowed.
bool DevicePanelSplitter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != grip_)
        return QSplitter::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !panel_->isHidden()) {
            pressed_ = true;
            pressX_ = mouse->globalPosition().x();
            // Starts from the width on screen, which a narrow window may hold below savedWidth_.
            dragStartWidth_ = dragWidth_ = panel_->width();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressed_ || !(mouse->buttons() & Qt::LeftButton))
            break;
        qreal dx = mouse->globalPosition().x() - pressX_;
        if (!dragging_) {
            if (std::abs(dx) < QApplication::startDragDistance())
                break;
            // The button will not see the release that ends a drag, so its pressed look is undone
            // here.
            grip_->setDown(false);
            dragging_ = true;
        }
        // In a right-to-left layout the panel is on the right, so from 300 a move of 40 to the
        // right gives 260 instead of 340.
        if (layoutDirection() == Qt::RightToLeft)
            dx = -dx;
        dragWidth_ = boundedWidth(dragStartWidth_ + static_cast<int>(std::lround(dx)));
        applyWidth(dragWidth_);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            break;
        // Read first, as finishDrag clears the flag.
        const bool wasDragging = dragging_;
        finishDrag();
        if (wasDragging)
            return true; // no click: the panel stays shown
        break;
    }
    case QEvent::Hide:
    case QEvent::UngrabMouse:
        // The release may not arrive once the grip is hidden or loses the mouse, so the drag ends
        // here and keeps its last width.
        finishDrag();
        break;
    default:
        break;
    }
    return QSplitter::eventFilter(watched, event);
}

void DevicePanelSplitter::finishDrag()
{
    // An unchanged width is not stored: a panel squeezed from 500 to 350 by a small window still
    // has 500 remembered after a mere click.
    if (dragging_ && dragWidth_ != dragStartWidth_) {
        savedWidth_ = dragWidth_;
        saveDevicePanelWidth(savedWidth_);
    }
    pressed_ = false;
    dragging_ = false;
}

void DevicePanelSplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // While the grip is held the drag's width applies; otherwise savedWidth_, which shrinking does
    // not alter, comes back as the window grows.
    applyWidth(pressed_ ? dragWidth_ : savedWidth_);
}

void DevicePanelSplitter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyWidth(savedWidth_);
}
