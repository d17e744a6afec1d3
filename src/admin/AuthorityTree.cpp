/*
 * Builds the authority catalogue into a QTreeWidget and moves grant states between the tree and
 * the 1/2/3 codes kept per AuthorityCode. FillAuthorityTree must run first: it stores each node's
 * code under kAuthorityCodeRole, which TreeStates and SetTreeStates read, and in checkable mode it
 * sets the auto-tristate flag that lets branch boxes follow their leaves. SetTreeEditable only
 * switches whether clicks change the boxes, so saved states can be shown read-only.
 */
#include "AuthorityTree.h"
#include "Admin.h"

#include "widgets/CategoryTree.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace qx::admin {

void FillAuthorityTree(QTreeWidget *tree, bool checkable)
{
    const QList<AuthorityNode> nodes = AuthorityCatalogue();
    // Signals stay blocked for the whole rebuild, so handlers of item changes do not run for every
    // inserted or checked node.
    const QSignalBlocker block(tree);
    tree->clear();
    tree->setHeaderHidden(true);
    QList<QTreeWidgetItem *> last; // last node of each level, 1-based
    for (const AuthorityNode &n : nodes) {
        // An id too short to give a level counts as level 1 and lands at the top.
        const int level = std::max(1, AuthorityLevel(n.id));
        // Parent: the last node of the level above (or the nearest level
        // that has one, when the catalogue skips a level).
        QTreeWidgetItem *parent = nullptr;
        // Example: a level-3 node arriving when last holds only [A] starts at l = min(2, 1) = 1
        // and hangs under A; nullptr entries left by skipped levels are passed over by the loop.
        for (int l = std::min<int>(level - 1, static_cast<int>(last.size())); l >= 1 && !parent; --l)
            parent = last.at(l - 1);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, AuthorityNodeText(n, checkable));
        item->setData(0, kAuthorityCodeRole, n.code);
        item->setIcon(0, ui::TvnTV::nodeIcon(ui::TvnTV::LeafImage));
        if (checkable) {
            item->setFlags(item->flags() | Qt::ItemIsAutoTristate);
            item->setCheckState(0, Qt::Unchecked);
        }
        // last is padded to this level, the node becomes the last of its level, and deeper entries
        // are cut off so a later deeper node cannot hang under an older branch. Example: last [A,
        // B, C] and a level-2 item X gives [A, X].
        while (last.size() < level)
            last.append(nullptr);
        last[level - 1] = item;
        last = last.mid(0, level);
    }
    // Every item first gets the leaf icon; only now, with all children known, do branches switch
    // to the closed-folder icon.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->childCount() > 0)
            (*it)->setIcon(0, ui::TvnTV::nodeIcon(ui::TvnTV::ClosedImage));
    // Depth 0 expands only the top-level items, so the second level is visible.
    tree->expandToDepth(0);
}

int NodeState(const QTreeWidgetItem *item)
{
    // Maps the box to the stored codes: checked 2, partly checked 3, anything else 1.
    switch (item->checkState(0)) {
    case Qt::Checked: return 2;
    case Qt::PartiallyChecked: return 3;
    default: return 1;
    }
}

QHash<QString, int> TreeStates(const QTreeWidget *tree)
{
    QHash<QString, int> out;
    // The iterator takes a non-const tree; the items are only read.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        out.insert((*it)->data(0, kAuthorityCodeRole).toString(), NodeState(*it));
    return out;
}

void SetTreeStates(QTreeWidget *tree, const QHash<QString, int> &states)
{
    // Leaves carry the grants; a branch's box is figured from them, so a
    // parent is only set when it has no children.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->childCount() > 0)
            continue;
        // A leaf with no saved state counts 1 and is unchecked; both 2 and 3 check it.
        const int s = states.value((*it)->data(0, kAuthorityCodeRole).toString(), 1);
        (*it)->setCheckState(0, s >= 2 ? Qt::Checked : Qt::Unchecked);
    }
}

void SetAllNodes(QTreeWidget *tree, bool granted)
{
    // Only the top-level items are set; the auto-tristate flag set by FillAuthorityTree in
    // checkable mode carries the state down to their children.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setCheckState(0, granted ? Qt::Checked : Qt::Unchecked);
}

void SetTreeEditable(QTreeWidget *tree, bool editable)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const Qt::ItemFlags f = (*it)->flags();
        (*it)->setFlags(editable ? f | Qt::ItemIsUserCheckable : f & ~Qt::ItemIsUserCheckable);
    }
}

} // namespace qx::admin
