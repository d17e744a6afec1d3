#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

namespace qx::ui {

// One button of a side group bar. It runs `action`, else opens the category
// manager of `category`, else the editor of pick list `pickList`.
struct SideEntry {
    QString name;      // objectName of the button
    QString caption;
    QString authority; // asked interactively on each click; empty: unguarded
    QString category;  // category group ("商品", "客户" …)
    QString pickList;  // pick-list type (DicOther.OtherType)
    QString title;     // window caption of the pick-list editor
    std::function<void(QWidget *bar)> action = {};
    bool enabled = true; // false: shown but unusable (a window not built yet)
};

// A pick-list entry: the editor of `list` under the window title `title`.
SideEntry PickListEntry(const char *name, const QString &caption, const char *code, const QString &list, const QString &title);

// The widget layer does not know the master-data dialogs; master data
// installs how they open at start-up. Without them those entries fail
// with an error.
using PickListEditorOpener = std::function<void(QWidget *parent, const QString &pickList, const QString &title)>;
using CategoryEditorOpener = std::function<void(QWidget *parent, const QString &group)>;
void SetDictionaryEditors(PickListEditorOpener pickList, CategoryEditorOpener categories);

// A titled block of buttons beside a list ("基础资料": the dictionaries the
// list's records draw on).
class SideGroupBar : public QWidget {
    Q_OBJECT
public:
    explicit SideGroupBar(QList<SideEntry> entries, const QString &title = QStringLiteral("基础资料"), int columns = 2,
                          QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; } // "lblGroupBar"
    void setTitle(const QString &title);
    const QList<SideEntry> &entries() const { return m_entries; }
    QToolButton *button(const QString &name) const;
    void setEntryEnabled(const QString &name, bool enabled);

    // Runs the entry as its button does: false when it is disabled, its
    // authority is refused or cannot be checked, or it failed.
    bool run(const QString &name);

private:
    QList<SideEntry> m_entries;
    QLabel *m_title;
};

} // namespace qx::ui
