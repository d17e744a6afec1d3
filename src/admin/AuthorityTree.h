#pragma once
// The authority catalogue as a tree of check boxes (operator editor) or a
// plain tree (the log's authority picker).
#include <QHash>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace qx::admin {

// Item data: the node's AuthorityCode.
inline constexpr int kAuthorityCodeRole = 0x0100 + 50;

// Rebuilds the tree from DicAuthority; `checkable` gives every node a
// three-state box (a parent shows the state of its branch).
void FillAuthorityTree(QTreeWidget *tree, bool checkable);
// 1 not granted, 2 granted, 3 partly granted.
int NodeState(const QTreeWidgetItem *item);
// States of every node by AuthorityCode.
QHash<QString, int> TreeStates(const QTreeWidget *tree);
// Shows saved states: nodes without one are not granted; branches follow
// their leaves.
void SetTreeStates(QTreeWidget *tree, const QHash<QString, int> &states);
void SetAllNodes(QTreeWidget *tree, bool granted);
// Check boxes follow clicks only while editing.
void SetTreeEditable(QTreeWidget *tree, bool editable);

} // namespace qx::admin
