#pragma once
// Parts of DataGrid that no window uses directly.
#include "DataGrid.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QPointer>

class QCheckBox;
class QPainter;
class QLineEdit;

namespace qx::ui {

// Look shared by the grid's parts.
inline constexpr int kButtonWidth = 18;
inline constexpr int kMinSection = 16;
inline const QColor kTitleTop(0xF9, 0xF9, 0xF9);
inline const QColor kTitleBottom(0xE6, 0xE6, 0xE6);
inline const QColor kTitleFlat(0xF1, 0xF3, 0xF6);
inline const QColor kTitleLine(0xB4, 0xB4, 0xB4);
inline const QColor kTitleFlatLine(0xCD, 0xD2, 0xD8);
inline const QColor kFooterDefault(0xF2, 0xF2, 0xF2);
inline const QColor kEmptyText(0x80, 0x80, 0x80);

inline bool isNumeric(qx::ColType t) { return t == qx::ColType::Int || t == qx::ColType::Float; }
inline bool hasCellButton(int style) { return style == 1 || style == 2 || style == 18 || style == 23; }

// Fixed cells (titles, indicator, footer corner, cell buttons) in the flat or raised look.
void paintFixedCell(QPainter &p, const QRect &r, bool raised, bool pressed);

// The grid's columns over the data set's model. Changes of the rows are
// passed on as row insertions and removals, never as a reset, so the
// titles keep their widths, order and visibility while sorting, filtering
// and re-reading.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int CaptionRole = Qt::UserRole + 20;

    GridModel(DataGrid *grid, qx::DataSetModel *source);
    void refreshColumns();
    int dataColumn(int column) const { return column >= 0 && column < m_dsCols.size() ? m_dsCols.at(column) : -1; }
    void beginColumnChange() { beginResetModel(); }
    void endColumnChange();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    DataGrid *m_grid;
    QPointer<qx::DataSetModel> m_source;
    QList<int> m_dsCols;
    int m_rows = 0;
};

// Titles: levels split at "|", sort marks, title buttons, flat or raised
// look, and the filter row under them.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    GridHeader(DataGrid *grid, QWidget *parent);
    int lineHeight() const;
    int titleHeight() const;
    int filterHeight() const;
    QSize sizeHint() const override;
    // Places the filter editors under their titles; `force` also replaces
    // text being typed with the filter in force.
    void updateFilterEditors(bool force = false);
    QComboBox *filterEditor(const QString &field) const;
    void removeFilterEditors();
    // Title text of a column on each level (one entry without levels).
    QStringList titleParts(int logical) const;

signals:
    void titleClicked(int logical, bool add);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void paintCell(QPainter &p, const QRect &r, const QString &text, bool pressed, int sortIndex, bool ascending) const;
    bool nearHandle(const QPoint &pos) const;
    DataGrid *m_grid;
    int m_pressed = -1;
    QPoint m_pressPos;
    bool m_pressAdd = false;
    QHash<QString, QPointer<QComboBox>> m_editors;
};

// The indicator column: current-row mark and, when asked, row numbers.
class IndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    IndicatorHeader(DataGrid *grid, QWidget *parent);
    QSize sizeHint() const override;
    QString indicatorText(int row) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    DataGrid *m_grid;
};

// The footer row under the data.
class FooterBar : public QWidget {
    Q_OBJECT
public:
    explicit FooterBar(DataGrid *grid);
    int barHeight() const;
    QColor background() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DataGrid *m_grid;
};

// Filter editor: its drop-down list is filled from the grid's rows when it opens.
class FilterCombo : public QComboBox {
    Q_OBJECT
public:
    FilterCombo(DataGrid *grid, const QString &field, QWidget *parent);
    void showPopup() override;

private:
    DataGrid *m_grid;
    QString m_field;
};

class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridFindDialog(DataGrid *grid);
    void findNext();

private:
    DataGrid *m_grid;
    QLineEdit *m_text;
    QComboBox *m_scope;
    QCheckBox *m_whole;
    QCheckBox *m_case;
};

} // namespace qx::ui
