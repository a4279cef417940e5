#pragma once
// Reading and driving a tree widget (the results and play lists) as a user sees it.

#include <QStringList>

class QTreeWidget;

namespace zentrap::test {

// Each row's cells joined by "|", in the list's column order.
QStringList rowsOf(QTreeWidget* list);

// Double-clicks the row as a mouse does: a press on it first, then the double-click.
void doubleClickRow(QTreeWidget* list, int row);

} // namespace zentrap::test
