// The console's palette, taken from the style sheet's colours.
#include "ui/kit/console_palette.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QWidget>

// Builds one fixed palette from a table of roles and puts it on a widget and its completers'
// pop-ups. A row's active colour serves every state unless the row names a disabled one.
// useConsolePalette reaches only the completers that exist when it is called, so it belongs after
// they are created.
QPalette consolePalette()
{
    constexpr QRgb text = 0xD7DEE8;
    constexpr QRgb muted = 0x8594A9;
    constexpr QRgb bright = 0xF2F5F9;
    constexpr struct {
        QPalette::ColorRole role;
        QRgb active;   // also inactive
        QRgb disabled; // 0: as active
    } kRoles[] = {
        {QPalette::Window, 0x19212C, 0},
        {QPalette::WindowText, text, 0x5E6B7E},
        {QPalette::Base, 0x161D27, 0x1C232E},
        {QPalette::AlternateBase, 0x1A222E, 0},
        {QPalette::Text, text, 0x5E6B7E},
        {QPalette::PlaceholderText, muted, 0},
        {QPalette::Button, 0x232C3A, 0x1C232E},
        {QPalette::ButtonText, text, 0x5E6B7E},
        {QPalette::BrightText, bright, 0},
        {QPalette::Highlight, 0x1E3A5C, 0},
        {QPalette::HighlightedText, bright, 0},
        {QPalette::ToolTipBase, 0x202733, 0},
        {QPalette::ToolTipText, text, 0},
        {QPalette::Link, 0x6AA6E8, 0},
        {QPalette::LinkVisited, muted, 0},
        {QPalette::Light, 0x3A4658, 0},
        {QPalette::Midlight, 0x2F3A4B, 0},
        {QPalette::Mid, 0x2A3544, 0},
        {QPalette::Dark, 0x0E131A, 0},
        {QPalette::Shadow, 0x05070A, 0},
    };
    QPalette palette;
    for (const auto& entry : kRoles) {
        // setColor without a group writes all three groups, so the disabled colour must come
        // second. fromRgb ignores the alpha byte, so values such as 0x19212C come out opaque.
        palette.setColor(entry.role, QColor::fromRgb(entry.active));
        if (entry.disabled != 0)
            palette.setColor(QPalette::Disabled, entry.role, QColor::fromRgb(entry.disabled));
    }
    return palette;
}

void useConsolePalette(QWidget& widget)
{
    const QPalette palette = consolePalette();
    widget.setPalette(palette);
    // A completer's pop-up is a window of its own: it inherits nothing from widget.
    for (QCompleter* completer : widget.findChildren<QCompleter*>()) {
        // popup() creates the default list when none is set yet.
        if (QAbstractItemView* popup = completer->popup())
            popup->setPalette(palette);
    }
}
