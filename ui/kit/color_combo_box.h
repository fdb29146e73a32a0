// QColorComboBox: a combo box of colours, each entry a small swatch and a name with
// the QColor as its data, and an optional last entry "More..." that asks for a
// colour with the colour dialog (through the prompt seam) and adds it as a numbered
// user colour. The OSD editors use it for text and background colours.
#pragma once

#include <QColor>
#include <QComboBox>

class QColorComboBox : public QComboBox {
    Q_OBJECT

public:
    // An empty box; the name is not used.
    explicit QColorComboBox(QWidget* parent = nullptr, const char* name = nullptr);

    // Inserts a colour entry at index; with "More..." present it never lands after it.
    void insertColor(int index, const QColor& color, const QString& name);
    // Appends the sixteen standard colours after the colour entries.
    void setStandardColors();
    void setColorDialogEnabled(bool enabled);
    bool isColorDialogEnabled() const { return m_dialogEnabled; }
    // Entries other than "More...".
    int colorCount() const;
    // Invalid for "More..." and for an entry without colour.
    QColor color(int index) const;
    QColor currentColor() const;
    // Selects the first entry of that colour; none equal: the selection stays.
    void setCurrentColor(const QColor& color);

    QSize sizeHint() const override;

signals:
    void activated(const QColor& color);
    void highlighted(const QColor& color);

public slots:
    void emitActivatedColor(int index);
    void emitHighlightedColor(int index);

protected:
    bool event(QEvent* event) override;

private:
    bool isMoreEntry(int index) const;
    int indexOfColor(const QColor& color) const;

    QColor m_lastActivated;
    int m_userColors = 0;
    bool m_dialogEnabled = false;
    // The last colour entry that was current: where a cancelled "More..." goes back
    // to when no colour was activated yet.
    int m_lastColorIndex = -1;
};
