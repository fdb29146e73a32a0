// The profile tree dumped as indented lines.
#include "ui/profiles/profile_tree_text.h"

#include <QTreeWidget>

// Flattens a tree widget into text lines, depth first and in display order. The tree overload
// prints each top-level row unindented and passes it on at depth 1; the item overload recurses
// over the children.
QStringList profileTreeLines(const QTreeWidgetItem& item, int depth)
{
    QStringList out;
    const QString indent(depth * 2, QLatin1Char(' '));
    for (int i = 0; i < item.childCount(); i++) {
        const QTreeWidgetItem* child = item.child(i);
        // The second column is read only from a childless row.
        if (child->childCount() > 0)
            out.append(indent + child->text(0) + QLatin1Char(':'));
        else
            out.append(indent + child->text(0) + QStringLiteral(": ") + child->text(1));
        out += profileTreeLines(*child, depth + 1);
    }
    return out;
}

QStringList profileTreeLines(const QTreeWidget& tree)
{
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); i++) {
        const QTreeWidgetItem* profile = tree.topLevelItem(i);
        out.append(profile->text(0));
        out += profileTreeLines(*profile, 1);
    }
    return out;
}
