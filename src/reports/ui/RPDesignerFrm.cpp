/*
 * A report-template designer window: a graphics scene draws the template's bands stacked top to
 * bottom, each as a caption strip over a dashed body holding its objects. A docked tree lists
 * datasets and fields to drag onto the page, and a docked table edits the selected band, object or
 * report using Chinese captions while the template keeps its English keys and words. Edits from
 * the mouse, the menus and the panel all go through change(), which snapshots the template as XML,
 * runs the edit and, if the XML differs, pushes the snapshot for undo, clears redo, marks the
 * document modified and rebuilds every scene item. The selection is the pair m_band/m_object,
 * where object -1 means the band itself and band -1 means the report; rebuild and showProperties
 * both read it.
 */
#include "RPDesignerFrm.h"

#include "ReportPreview.h"
#include "core/Database.h"
#include "core/Error.h"
#include "reports/CnFunctions.h"
#include "reports/DocumentDatasets.h"
#include "reports/ReportDataset.h"
#include "reports/ReportEngine.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace qx {

namespace {

// Multiplying millimetres by K gives scene units; the items and the drop handler divide scene
// coordinates by K to get millimetres back.
const double K = TfrmRPDesigner::kScale;

// An object on the page: dragged to move, dragged by its lower-right
// corner to resize; the template changes when the mouse is released.
class ObjectItem : public QGraphicsRectItem {
public:
    // band and object index into the designer's template as it was when rebuild created this item;
    // rebuild replaces every item, so they match the template they were built from.
    ObjectItem(TfrmRPDesigner *d, int band, int object, const QRectF &r) : QGraphicsRectItem(r), d(d), band(band), object(object)
    {
        setFlags(ItemIsSelectable);
        setAcceptHoverEvents(true);
    }
    TfrmRPDesigner *d;
    int band, object;
    // Decided once at press time; start and startRect keep the press position and rectangle, so
    // each move is measured from the press instead of being accumulated.
    bool resizing = false;
    QPointF start;
    QRectF startRect;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        // select records the selection and refreshes the panel at once, while the scene rebuild is
        // queued.
        d->select(band, object);
        start = e->scenePos();
        startRect = rect();
        // A press within 8 scene units (Manhattan distance, item coordinates) of the lower-right
        // corner resizes; e.g. 3 units left and 4 above the corner gives 7, so resizing.
        resizing = (rect().bottomRight() - e->pos()).manhattanLength() < 8;
        e->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override
    {
        // Width and height are kept at least 1 so dragging the corner past the top-left can
        // neither flip nor collapse the rectangle.
        const QPointF delta = e->scenePos() - start;
        if (resizing)
            setRect(QRectF(startRect.topLeft(), QSizeF(std::max(1.0, startRect.width() + delta.x()), std::max(1.0, startRect.height() + delta.y()))));
        else
            setRect(startRect.translated(delta));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *) override
    {
        // A click without movement leaves the template alone, so it adds no undo step.
        if (rect() == startRect)
            return;
        // Converts back to millimetres relative to the band body's top, snapped to half
        // millimetres: a left edge at 10.3 mm gives round(20.6)/2 = 10.5.
        const double top = d->bandTop(band);
        auto snap = [](double v) { return std::round(v * 2) / 2; }; // half-millimetre grid
        const QRectF mm(snap(rect().left() / K), snap(rect().top() / K - top), snap(rect().width() / K), snap(rect().height() / K));
        // moveObject runs through change(), so the scene is rebuilt and this item is replaced by a
        // new one.
        d->moveObject(band, object, mm);
    }
    void hoverMoveEvent(QGraphicsSceneHoverEvent *e) override
    {
        // Same 8-unit corner test as the press, so the cursor tells which drag a press would
        // start.
        setCursor((rect().bottomRight() - e->pos()).manhattanLength() < 8 ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    }
};

// The dashed body of a band; a press on empty space inside it selects the band.
class BandItem : public QGraphicsRectItem {
public:
    BandItem(TfrmRPDesigner *d, int band, const QRectF &r) : QGraphicsRectItem(r), d(d), band(band) {}
    TfrmRPDesigner *d;
    int band;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        d->select(band);
        e->accept();
    }
};

// Accepts fields dragged from the field list: a text object where dropped.
class DesignView : public QGraphicsView {
public:
    // Drops reach these handlers only because the view accepts drops.
    DesignView(TfrmRPDesigner *d, QGraphicsScene *s) : QGraphicsView(s), d(d) { setAcceptDrops(true); }
    TfrmRPDesigner *d;

protected:
    // Only drags carrying text are taken; the field tree puts the field's expression in the mime
    // text.
    void dragEnterEvent(QDragEnterEvent *e) override { e->setAccepted(e->mimeData()->hasText()); }
    void dragMoveEvent(QDragMoveEvent *e) override { e->setAccepted(e->mimeData()->hasText()); }
    void dropEvent(QDropEvent *e) override
    {
        // Millimetres measured from the page's left and from the top of the first caption, the
        // same frame bandTop uses.
        const QPointF p = mapToScene(e->position().toPoint()) / K;
        // bandAt counts a band's caption strip as part of it, so a drop on a caption yields a
        // negative y, which addObject clamps to 0.
        const int band = d->bandAt(p.y());
        if (band < 0)
            return;
        // The dropped expression, e.g. [ds."Name"], becomes the new text object's text at the drop
        // point relative to the band body.
        d->addObject(ReportObject::Text, band, QPointF(p.x(), p.y() - d->bandTop(band)), e->mimeData()->text());
        e->acceptProposedAction();
    }
};

// The panel speaks Chinese; the template keeps its own (English) words.
struct PropertyName {
    const char *key; // as the template file writes it
    // Shown in the panel's first column; the key travels with it in kKeyRole.
    const char16_t *caption;
};
// Searched linearly in both directions by propertyCaption and propertyKey; a key missing here is
// shown and stored as itself.
constexpr PropertyName kProperties[] = {
    {"report", u"报表名称"},
    {"name", u"名称"},
    {"left", u"左（毫米）"},
    {"top", u"上（毫米）"},
    {"width", u"宽度（毫米）"},
    {"height", u"高度（毫米）"},
    {"dataset", u"数据集"},
    {"condition", u"分组条件"},
    {"printOnEveryPage", u"每页都打印"},
    {"keepTogether", u"不跨页"},
    {"stretch", u"随内容伸展"},
    {"pageBreakAfter", u"打印后换页"},
    {"text", u"文字"},
    {"font", u"字体"},
    {"size", u"字号（磅）"},
    {"bold", u"粗体"},
    {"align", u"水平对齐"},
    {"format", u"数字格式"},
    {"dateFormat", u"日期格式"},
    {"growToBottom", u"伸展到区底"},
    {"border", u"边框"},
    {"fill", u"填充颜色"},
    {"borderWidth", u"线宽（磅）"},
    {"field", u"图片字段"},
    {"path", u"图片文件"},
};

// An unknown key comes back unchanged, so its row still shows something.
QString propertyCaption(const QString &key)
{
    for (const PropertyName &p : kProperties)
        if (key == QLatin1String(p.key))
            return QString::fromUtf16(p.caption);
    return key;
}

// Accepts the caption or the template's name.
QString propertyKey(const QString &name)
{
    for (const PropertyName &p : kProperties)
        if (name == QString::fromUtf16(p.caption))
            return QLatin1String(p.key);
    return name;
}

// Word pairs of the choice properties: (template, shown).
using Words = QList<QPair<QString, QString>>;
// Each list is built once on first use and returned by reference, so the pointers wordsOf hands
// out stay valid.
const Words &flagWords()
{
    static const Words w{{QStringLiteral("true"), QStringLiteral("是")}, {QStringLiteral("false"), QStringLiteral("否")}};
    return w;
}
const Words &alignWords()
{
    static const Words w{{QStringLiteral("left"), QStringLiteral("靠左")},
                         {QStringLiteral("center"), QStringLiteral("居中")},
                         {QStringLiteral("right"), QStringLiteral("靠右")},
                         {QStringLiteral("justify"), QStringLiteral("两端对齐")}};
    return w;
}
const Words &borderWords()
{
    static const Words w{{QStringLiteral("none"), QStringLiteral("无")},
                         {QStringLiteral("all"), QStringLiteral("四周")},
                         {QStringLiteral("some"), QStringLiteral("部分")}};
    return w;
}
// Only align, border and the six flag keys have word lists; nullptr marks a free-text property
// that shownWord and templateWord pass through unchanged.
const Words *wordsOf(const QString &key)
{
    if (key == QLatin1String("align"))
        return &alignWords();
    if (key == QLatin1String("border"))
        return &borderWords();
    static const QStringList flags{QStringLiteral("printOnEveryPage"), QStringLiteral("keepTogether"), QStringLiteral("stretch"),
                                   QStringLiteral("pageBreakAfter"), QStringLiteral("bold"), QStringLiteral("growToBottom")};
    return flags.contains(key) ? &flagWords() : nullptr;
}
// For ("bold", "true") returns the shown word paired with true; values with no pair, e.g. a
// number, come back as given.
QString shownWord(const QString &key, const QString &value)
{
    if (const Words *w = wordsOf(key))
        for (const auto &[t, shown] : *w)
            if (t == value)
                return shown;
    return value;
}
// Inverse of shownWord; a typed word outside the list passes through and is then refused by the
// checks in setSelectedProperty.
QString templateWord(const QString &key, const QString &value)
{
    if (const Words *w = wordsOf(key))
        for (const auto &[t, shown] : *w)
            if (shown == value)
                return t;
    return value;
}

// Flags are written as the template words so they go through the same word lists as other choices.
QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// kKeyRole sits on the caption cell and holds the template key that the itemChanged handler reads
// back.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kChoicesRole = Qt::UserRole + 1;  // QStringList offered in a drop-down
constexpr int kEditableRole = Qt::UserRole + 2; // drop-down also takes typed text

// Choice properties are edited with a drop-down instead of typed words.
class PropertyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Cells without choices get the default editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStringList choices = index.data(kChoicesRole).toStringList();
        if (choices.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *c = new QComboBox(parent);
        c->setObjectName(QStringLiteral("cbbProperty"));
        // Only the dataset row sets kEditableRole, so names missing from the list can still be
        // typed there.
        c->setEditable(index.data(kEditableRole).toBool());
        c->addItems(choices);
        // A pick is the edit: taken at once, not only when the cell loses focus.
        auto *self = const_cast<PropertyDelegate *>(this); // createEditor is const, its signals are not
        // activated fires on a user pick, not on the index set by setEditorData, so filling the
        // editor never commits by itself.
        connect(c, &QComboBox::activated, self, [self, c] {
            emit self->commitData(c);
            emit self->closeEditor(c);
        });
        return c;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // A value missing from the list is placed as edit text, which only an editable combo
        // shows.
        if (auto *c = qobject_cast<QComboBox *>(editor)) {
            const QString v = index.data(Qt::EditRole).toString();
            const int i = c->findText(v);
            if (i >= 0)
                c->setCurrentIndex(i);
            else
                c->setEditText(v);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *c = qobject_cast<QComboBox *>(editor)) {
            // Stores the shown text; setSelectedProperty turns it back into the template word.
            model->setData(index, c->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

// Builds the design and preview tabs, both docks and all menus, then fills the field list and
// starts a new template; the panel and scene must exist before newReport because rebuild fills
// them.
TfrmRPDesigner::TfrmRPDesigner(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmRPDesigner"));
    setWindowTitle(QStringLiteral("报表设计器"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcDesigner"));
    m_scene = new QGraphicsScene(this);
    m_view = new DesignView(this, m_scene);
    m_view->setObjectName(QStringLiteral("gvDesign"));
    m_view->setBackgroundBrush(QColor(0xd0, 0xd4, 0xda));
    // Created without a parent; addTab reparents it to the tab widget.
    m_preview = new TfrmReportPreview;
    m_pages->addTab(m_view, QStringLiteral("报表设计"));
    m_pages->addTab(m_preview, QStringLiteral("报表预览"));
    setCentralWidget(m_pages);
    // Tab 1 is the preview, so each switch to it reruns the report with the current template.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1)
            refreshPreview();
    });

    m_fields = new QTreeWidget;
    m_fields->setObjectName(QStringLiteral("tvFields"));
    m_fields->setHeaderLabel(QStringLiteral("数据集与字段"));
    m_fields->setDragEnabled(true);
    m_fields->setDragDropMode(QAbstractItemView::DragOnly);
    auto *fieldDock = new QDockWidget(QStringLiteral("字段"), this);
    fieldDock->setObjectName(QStringLiteral("dockFields"));
    fieldDock->setWidget(m_fields);
    addDockWidget(Qt::LeftDockWidgetArea, fieldDock);

    m_props = new QTableWidget(0, 2);
    m_props->setObjectName(QStringLiteral("tblProps"));
    m_props->setHorizontalHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    m_props->horizontalHeader()->setStretchLastSection(true);
    m_props->verticalHeader()->hide();
    m_props->setItemDelegateForColumn(1, new PropertyDelegate(m_props));
    auto *propDock = new QDockWidget(QStringLiteral("属性"), this);
    propDock->setObjectName(QStringLiteral("dockProps"));
    propDock->setWidget(m_props);
    addDockWidget(Qt::RightDockWidgetArea, propDock);
    // m_filling stops showProperties' own setItem calls from coming back here as edits.
    connect(m_props, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (m_filling || it->column() != 1)
            return;
        // Shown again either way: a refused value comes back, a taken one in the panel's words.
        setSelectedProperty(m_props->item(it->row(), 0)->data(kKeyRole).toString(), it->text());
        showProperties();
    });

    // Helper: adds a named action with an optional shortcut; the object names let actions be found
    // by name.
    auto act = [this](QMenu *m, const QString &text, const char *name, auto fn, const QKeySequence &key = {}) {
        QAction *a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件"));
    act(file, QStringLiteral("新建…"), "actNew", [this] { newReport(); }, QKeySequence::New);
    act(file, QStringLiteral("新建报表"), "actNewReport", [this] { newReport(); });
    // Adds a page header band.
    act(file, QStringLiteral("新建页"), "actNewPage", [this] { addBand(BandType::PageHeader); });
    act(file, QStringLiteral("新建对话框"), "actNewDialog", [this] {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("报表模板不含对话框：查询条件在各窗口中选择。"));
    });
    // askSave returns false on cancel or a failed save, and then the file dialog is not shown.
    act(file, QStringLiteral("打开…"), "actOpen", [this] {
        if (!askSave())
            return;
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("打开报表模板"), DeliveredTemplatesFolder(),
                                                       QString::fromUtf16(kTemplateFilter));
        if (!f.isEmpty())
            openFile(f);
    }, QKeySequence::Open);
    // The default suffix is appended when the typed name lacks it; cancelling the dialog changes
    // nothing.
    auto saveAs = [this] {
        QFileDialog dlg(this, QStringLiteral("另存报表模板"), m_file, QString::fromUtf16(kTemplateFilter));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QLatin1String(kTemplateSuffix));
        if (dlg.exec() == QDialog::Accepted)
            saveFile(dlg.selectedFiles().value(0));
    };
    // Without a file name Save falls through to Save As.
    act(file, QStringLiteral("保存"), "actSave", [this, saveAs] { m_file.isEmpty() ? saveAs() : (void)saveFile(m_file); }, QKeySequence::Save);
    act(file, QStringLiteral("另存为…"), "actSaveAs", saveAs, QKeySequence::SaveAs);
    act(file, QStringLiteral("预览"), "actPreview", [this] { m_pages->setCurrentIndex(1); }, QKeySequence(Qt::CTRL | Qt::Key_P));
    // One line of seven space-separated values prefilled with the current page, e.g. "A4 210 297
    // 15 10 15 10"; cancel or any other count of fields does nothing, and text that is not a
    // number reads as 0.
    act(file, QStringLiteral("页面设置…"), "actPageSetup", [this] {
        bool ok = false;
        const QString current = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                                    .arg(m_doc.page.paper)
                                    .arg(m_doc.page.width)
                                    .arg(m_doc.page.height)
                                    .arg(m_doc.page.left)
                                    .arg(m_doc.page.top)
                                    .arg(m_doc.page.right)
                                    .arg(m_doc.page.bottom);
        const QString v = QInputDialog::getText(this, QStringLiteral("页面设置"),
                                                QStringLiteral("纸张 宽 高 左 上 右 下（毫米；纸张为 A4、A5 … 或 custom）："), QLineEdit::Normal,
                                                current, &ok);
        const QStringList p = v.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!ok || p.size() != 7)
            return;
        // Through change(), so page edits are undoable; the typed width and height apply only when
        // the paper is custom.
        change([&] {
            m_doc.page.setPaper(p.at(0));
            if (m_doc.page.paper == QLatin1String("custom")) {
                m_doc.page.width = p.at(1).toDouble();
                m_doc.page.height = p.at(2).toDouble();
            }
            m_doc.page.left = p.at(3).toDouble();
            m_doc.page.top = p.at(4).toDouble();
            m_doc.page.right = p.at(5).toDouble();
            m_doc.page.bottom = p.at(6).toDouble();
        });
    });
    file->addSeparator();
    act(file, QStringLiteral("退出"), "actExit", [this] { close(); });

    QMenu *edit = menuBar()->addMenu(QStringLiteral("编辑"));
    act(edit, QStringLiteral("撤销"), "actUndo", [this] { undo(); }, QKeySequence::Undo);
    act(edit, QStringLiteral("重做"), "actRedo", [this] { redo(); }, QKeySequence::Redo);
    act(edit, QStringLiteral("删除"), "actDelete", [this] { deleteSelected(); }, QKeySequence::Delete);

    QMenu *rep = menuBar()->addMenu(QStringLiteral("报表"));
    // One add action per band type, named "actAdd" plus the type's name, in the same order addBand
    // sorts bands.
    for (BandType t : {BandType::ReportTitle, BandType::PageHeader, BandType::ColumnHeader, BandType::GroupHeader, BandType::MasterData,
                       BandType::DetailData, BandType::DetailFooter, BandType::GroupFooter, BandType::MasterFooter, BandType::Summary,
                       BandType::PageFooter}) {
        QAction *a = rep->addAction(QStringLiteral("添加%1").arg(bandTypeCaption(t)));
        a->setObjectName(QStringLiteral("actAdd") + bandTypeName(t));
        connect(a, &QAction::triggered, this, [this, t] { addBand(t); });
    }
    QToolBar *tools = addToolBar(QStringLiteral("对象"));
    tools->setObjectName(QStringLiteral("tbObjects"));
    // Kinds and names are parallel arrays matched by index.
    const std::pair<ReportObject::Kind, const char *> kinds[] = {
        {ReportObject::Text, "文字"}, {ReportObject::Line, "线条"}, {ReportObject::Rect, "矩形"}, {ReportObject::Picture, "图片"}};
    const char *names[] = {"actAddText", "actAddLine", "actAddRect", "actAddPicture"};
    for (int i = 0; i < 4; ++i) {
        const ReportObject::Kind k = kinds[i].first;
        QAction *a = tools->addAction(QString::fromUtf8(kinds[i].second));
        a->setObjectName(QLatin1String(names[i]));
        connect(a, &QAction::triggered, this, [this, k] {
            // New objects go to the selected band, else the last band, at 2 mm, 1 mm; with no
            // bands nothing is added.
            const int b = m_band >= 0 ? m_band : int(m_doc.bands.size()) - 1;
            if (b >= 0)
                addObject(k, b, QPointF(2, 1));
        });
    }

    QMenu *view = menuBar()->addMenu(QStringLiteral("查看"));
    // 1.25 and 0.8 are reciprocals, so zooming in then out returns to the same scale.
    act(view, QStringLiteral("放大"), "actZoomIn", [this] { m_view->scale(1.25, 1.25); }, QKeySequence::ZoomIn);
    act(view, QStringLiteral("缩小"), "actZoomOut", [this] { m_view->scale(0.8, 0.8); }, QKeySequence::ZoomOut);
    view->addAction(fieldDock->toggleViewAction());
    view->addAction(propDock->toggleViewAction());
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    // Lists every entry of the report-function table with its declaration and description.
    act(help, QStringLiteral("报表函数"), "actFunctions", [this] {
        QString t = QStringLiteral("%1：\n").arg(QString::fromUtf16(kReportFunctionCategory));
        for (const ReportFunctionInfo &f : kReportFunctions)
            t += QString::fromUtf16(f.declaration) + QStringLiteral("\n    ") + QString::fromUtf16(f.description) + QLatin1Char('\n');
        QMessageBox::information(this, QStringLiteral("报表函数"), t);
    });
    act(help, QStringLiteral("关于"), "actAbout", [this] {
        QMessageBox::about(this, QStringLiteral("关于"), QStringLiteral("Quovix 报表设计器"));
    });

    // The field list is filled before the first template so the docks are complete when the window
    // first shows.
    fillFields();
    newReport();
    resize(1200, 850);
}

// Two bands: a 15 mm title and an 8 mm master data band bound to the company dataset;
// setReportTemplate resets undo, modified flag and selection.
void TfrmRPDesigner::newReport()
{
    ReportTemplate t;
    t.name = QStringLiteral("新报表");
    Band title;
    title.type = BandType::ReportTitle;
    title.name = QStringLiteral("ReportTitle");
    title.height = 15;
    t.bands << title;
    Band data;
    data.type = BandType::MasterData;
    data.name = QStringLiteral("MasterData");
    data.dataset = QString::fromUtf16(kCompanyDataset);
    data.height = 8;
    t.bands << data;
    setReportTemplate(t);
    m_file.clear();
}

// Replaces the document wholesale: undo and redo are emptied, the modified flag cleared and the
// selection dropped so no old index points into the new template.
void TfrmRPDesigner::setReportTemplate(const ReportTemplate &t)
{
    m_doc = t;
    m_undo.clear();
    m_redo.clear();
    m_modified = false;
    m_band = m_object = -1;
    rebuild();
}

// Lists registry datasets first, then other known names not already listed. A registry dataset
// gives its fields directly; otherwise, with the database open, definition ids 0 to 24 are
// searched for a top-level definition (no master) of that name and its SQL is run with " limit 0"
// to get columns without rows. A failing query leaves that id without fields and the search goes
// on; the outer loop stops at the first id that yields fields.
void TfrmRPDesigner::fillFields()
{
    m_fields->clear();
    QStringList names = DatasetRegistry::global().names();
    for (const QString &n : AllDatasetNames())
        if (!names.contains(n))
            names << n;
    for (const QString &n : names) {
        auto *top = new QTreeWidgetItem(m_fields, {n});
        QStringList fields;
        if (ReportDataset *d = DatasetRegistry::global().find(n)) {
            fields = d->fieldNames();
        } else if (Db::isOpen()) {
            for (int id = 0; id <= 24 && fields.isEmpty(); ++id)
                for (const DatasetDefinition &def : DatasetDefinitions(id))
                    if (def.name == n && def.master.isEmpty()) {
                        try {
                            fields = SqlDataset(n, def.sql + QStringLiteral(" limit 0")).fieldNames();
                        } catch (const Error &) {
                        }
                        break;
                    }
        }
        for (const QString &f : fields) {
            auto *it = new QTreeWidgetItem(top, {f});
            // Each field item carries its expression, e.g. dataset X and field Name give
            // [X."Name"].
            it->setData(0, Qt::UserRole, QStringLiteral("[%1.\"%2\"]").arg(n, f));
        }
    }
    // Drags carry the expression text of the field.
    connect(m_fields, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *it) {
        // Dataset rows have no parent and start no drag; only field rows do.
        if (!it->parent())
            return;
        auto *drag = new QDrag(m_fields);
        auto *mime = new QMimeData;
        mime->setText(it->data(0, Qt::UserRole).toString());
        drag->setMimeData(mime);
        // exec runs its own event loop until the drop lands or is cancelled.
        drag->exec(Qt::CopyAction);
    }, Qt::UniqueConnection);
}

// Each band takes its caption plus its height; with caption height c and bands of 15 and 8 mm,
// bandTop(1) = c + 15 + c.
double TfrmRPDesigner::bandTop(int band) const
{
    double y = 0;
    for (int i = 0; i < band && i < m_doc.bands.size(); ++i)
        y += kCaption + m_doc.bands.at(i).height;
    return y + kCaption;
}

// A band spans from its caption's top to its body's bottom; points above the first caption or
// below the last band give -1.
int TfrmRPDesigner::bandAt(double yMm) const
{
    for (int i = 0; i < m_doc.bands.size(); ++i) {
        const double top = bandTop(i);
        if (yMm >= top - kCaption && yMm < top + m_doc.bands.at(i).height)
            return i;
    }
    return -1;
}

void TfrmRPDesigner::rebuild()
{
    m_scene->clear();
    // Drawable width is the paper width minus left and right margins.
    const double w = m_doc.page.size().width() - m_doc.page.left - m_doc.page.right;
    double total = kCaption;
    for (const Band &b : m_doc.bands)
        total += kCaption + b.height;
    // White sheet with 4 mm spare on each side and 2 mm above and below all bands.
    m_scene->addRect(QRectF(-4 * K, -2 * K, (w + 8) * K, (total + 4) * K), QPen(Qt::NoPen), Qt::white);
    for (int bi = 0; bi < m_doc.bands.size(); ++bi) {
        const Band &b = m_doc.bands.at(bi);
        const double top = bandTop(bi);
        // The caption is highlighted only when the band itself, not one of its objects, is
        // selected.
        auto *cap = m_scene->addRect(QRectF(0, (top - kCaption) * K, w * K, kCaption * K), QPen(QColor(0xa0, 0xa8, 0xb4)),
                                     bi == m_band && m_object < 0 ? QColor(0xff, 0xe0, 0x90) : QColor(0xe4, 0xe8, 0xee));
        cap->setZValue(0);
        QString label = bandTypeCaption(b.type) + QStringLiteral("：") + b.name;
        if (!b.dataset.isEmpty())
            label += QStringLiteral("（%1）").arg(b.dataset);
        auto *t = m_scene->addSimpleText(label);
        t->setPos(2, (top - kCaption) * K + 1);
        // Labels ignore the mouse so presses reach the band and object items beneath them.
        t->setAcceptedMouseButtons(Qt::NoButton);
        auto *area = new BandItem(this, bi, QRectF(0, top * K, w * K, b.height * K));
        area->setPen(QPen(QColor(0xc8, 0xcc, 0xd4), 0, Qt::DashLine));
        m_scene->addItem(area);
        for (int oi = 0; oi < b.objects.size(); ++oi) {
            const ReportObject &o = b.objects.at(oi);
            // At least 1 scene unit each way, so a line of height 0 still shows and can be
            // pressed.
            QRectF r(o.geometry.left() * K, (top + o.geometry.top()) * K, std::max(1.0, o.geometry.width() * K),
                     std::max(1.0, o.geometry.height() * K));
            auto *item = new ObjectItem(this, bi, oi, r);
            const bool sel = bi == m_band && oi == m_object;
            // Selected objects get a blue 2-wide pen; text without borders gets a grey dotted pen,
            // every other object black solid.
            item->setPen(QPen(sel ? QColor(0x20, 0x70, 0xe0) : (o.borders || o.kind != ReportObject::Text ? Qt::black : QColor(0xbb, 0xbb, 0xbb)),
                              sel ? 2 : 1, o.borders || o.kind != ReportObject::Text ? Qt::SolidLine : Qt::DotLine));
            item->setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::transparent));
            // Objects sit above the captions and band bodies.
            item->setZValue(2);
            m_scene->addItem(item);
            if (o.kind == ReportObject::Text || o.kind == ReportObject::Picture) {
                auto *label = new QGraphicsSimpleTextItem(o.kind == ReportObject::Text ? o.text : QStringLiteral("［图片］"), item);
                QFont f = ReportFont(o.fontFamily, o.fontSize * K * 25.4 / 72 / 1.0, o.bold, o.italic, o.underline);
                // Points to millimetres to scene pixels, at least 6: a 9 pt font is 9 × 25.4 / 72
                // = 3.175 mm, times K.
                f.setPixelSize(std::max(6, int(o.fontSize * 25.4 / 72 * K)));
                label->setFont(f);
                label->setBrush(o.color);
                label->setPos(r.topLeft() + QPointF(o.padding * K, 0));
                label->setAcceptedMouseButtons(Qt::NoButton);
            }
        }
    }
    // 20 units of room around everything drawn.
    m_scene->setSceneRect(m_scene->itemsBoundingRect().adjusted(-20, -20, 20, 20));
    // Shows the file name, or the report name before the first save, with " *" while modified.
    setWindowTitle(QStringLiteral("报表设计器 - %1%2").arg(m_file.isEmpty() ? m_doc.name : QFileInfo(m_file).fileName(),
                                                            m_modified ? QStringLiteral(" *") : QString()));
    showProperties();
}

// The edit may also move the selection; an edit that leaves the XML unchanged adds no undo step
// and triggers no rebuild.
void TfrmRPDesigner::change(const std::function<void()> &edit)
{
    const QByteArray before = m_doc.toXml();
    edit();
    if (m_doc.toXml() == before)
        return;
    m_undo << before;
    m_redo.clear();
    m_modified = true;
    rebuild();
}

// Current state goes to redo; a selection the restored template no longer has is dropped. Undo
// always marks the document modified.
void TfrmRPDesigner::undo()
{
    if (m_undo.isEmpty())
        return;
    m_redo << m_doc.toXml();
    m_doc = ReportTemplate::fromXml(m_undo.takeLast());
    m_modified = true;
    if (m_band >= m_doc.bands.size() || (m_object >= 0 && m_object >= m_doc.bands.at(m_band).objects.size()))
        m_band = m_object = -1;
    rebuild();
}

// Mirror of undo: current state goes to undo and the redo snapshot is restored.
void TfrmRPDesigner::redo()
{
    if (m_redo.isEmpty())
        return;
    m_undo << m_doc.toXml();
    m_doc = ReportTemplate::fromXml(m_redo.takeLast());
    m_modified = true;
    if (m_band >= m_doc.bands.size() || (m_object >= 0 && m_object >= m_doc.bands.at(m_band).objects.size()))
        m_band = m_object = -1;
    rebuild();
}

// Names the band from its type with the first letter raised, made unique by uniqueName; data bands
// start on the company dataset and group headers on a company-name condition.
void TfrmRPDesigner::addBand(BandType type)
{
    change([&] {
        Band b;
        b.type = type;
        b.name = m_doc.uniqueName(bandTypeName(type).left(1).toUpper() + bandTypeName(type).mid(1));
        b.height = 10;
        if (type == BandType::MasterData || type == BandType::DetailData)
            b.dataset = QString::fromUtf16(kCompanyDataset);
        if (type == BandType::GroupHeader)
            b.condition = QStringLiteral("[企业资料.\"CoCnName\"]");
        // Bands go where the engine prints them: before the first band printed later.
        static const QList<BandType> order{BandType::ReportTitle, BandType::PageHeader, BandType::ColumnHeader, BandType::GroupHeader,
                                           BandType::MasterData, BandType::DetailData, BandType::DetailFooter, BandType::GroupFooter,
                                           BandType::MasterFooter, BandType::Summary, BandType::PageFooter};
        // Inserts before the first band whose type prints later: with [ReportTitle, MasterData,
        // PageFooter], a GroupHeader goes to index 1; a type already present goes after its
        // existing bands because the test is strict.
        int at = int(m_doc.bands.size());
        for (int i = 0; i < m_doc.bands.size(); ++i)
            if (order.indexOf(m_doc.bands.at(i).type) > order.indexOf(type)) {
                at = i;
                break;
            }
        m_doc.bands.insert(at, b);
        m_band = at;
        m_object = -1;
    });
}

// Returns the new object's index, or -1 for a band index out of range without touching the
// template.
int TfrmRPDesigner::addObject(ReportObject::Kind kind, int band, QPointF at, const QString &text)
{
    if (band < 0 || band >= m_doc.bands.size())
        return -1;
    int index = -1;
    change([&] {
        ReportObject o;
        o.kind = kind;
        static const char *prefix[] = {"Memo", "Line", "Rect", "Picture"};
        // prefix is indexed by the kind's value, in Text, Line, Rect, Picture order.
        o.name = m_doc.uniqueName(QLatin1String(prefix[kind]));
        // 40 mm wide, as tall as the band up to 6 mm; lines get height 0. Negative positions are
        // clamped to 0.
        const double h = std::min(6.0, m_doc.bands.at(band).height);
        o.geometry = QRectF(std::max(0.0, at.x()), std::max(0.0, at.y()), kind == ReportObject::Line ? 40 : 40,
                            kind == ReportObject::Line ? 0 : h);
        if (kind == ReportObject::Rect)
            o.borders = BorderAll;
        if (kind == ReportObject::Picture)
            o.source = ReportObject::Logo;
        o.text = kind == ReportObject::Text ? (text.isEmpty() ? QStringLiteral("文字") : text) : QString();
        m_doc.bands[band].objects << o;
        index = int(m_doc.bands.at(band).objects.size()) - 1;
        m_band = band;
        m_object = index;
    });
    return index;
}

// Also selects the moved object, so the rebuilt scene shows it highlighted.
void TfrmRPDesigner::moveObject(int band, int object, const QRectF &g)
{
    change([&] {
        m_doc.bands[band].objects[object].geometry = g;
        m_band = band;
        m_object = object;
    });
}

// Removes the selected object, or the whole band with its objects when no object is selected; the
// selection is then cleared.
void TfrmRPDesigner::deleteSelected()
{
    if (m_band < 0)
        return;
    change([&] {
        if (m_object >= 0)
            m_doc.bands[m_band].objects.removeAt(m_object);
        else
            m_doc.bands.removeAt(m_band);
        m_band = m_object = -1;
    });
}

// The panel is refreshed at once, so it follows the click before the scene is redrawn.
void TfrmRPDesigner::select(int band, int object)
{
    m_band = band;
    m_object = object;
    // Rebuilding from inside an item's own mouse handler would delete it: later.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    showProperties();
}

// Rebuilds every row from the selection: band properties, object properties chosen by kind, or
// only the report name when nothing valid is selected. m_filling is set throughout so the rows
// written here are not taken as edits.
void TfrmRPDesigner::showProperties()
{
    m_filling = true;
    m_props->setRowCount(0);
    QList<QPair<QString, QString>> rows;
    if (m_band >= 0 && m_band < m_doc.bands.size() && m_object < 0) {
        const Band &b = m_doc.bands.at(m_band);
        rows = {{QStringLiteral("name"), b.name},
                {QStringLiteral("height"), QString::number(b.height)},
                {QStringLiteral("dataset"), b.dataset},
                {QStringLiteral("condition"), b.condition},
                {QStringLiteral("printOnEveryPage"), boolText(b.printOnEveryPage)},
                {QStringLiteral("keepTogether"), boolText(b.keepTogether)},
                {QStringLiteral("stretch"), boolText(b.stretch)},
                {QStringLiteral("pageBreakAfter"), boolText(b.pageBreakAfter)}};
    } else if (m_band >= 0 && m_band < m_doc.bands.size() && m_object < m_doc.bands.at(m_band).objects.size()) {
        const ReportObject &o = m_doc.bands.at(m_band).objects.at(m_object);
        rows = {{QStringLiteral("name"), o.name},
                {QStringLiteral("left"), QString::number(o.geometry.left())},
                {QStringLiteral("top"), QString::number(o.geometry.top())},
                {QStringLiteral("width"), QString::number(o.geometry.width())},
                {QStringLiteral("height"), QString::number(o.geometry.height())}};
        if (o.kind == ReportObject::Text) {
            // Only the horizontal part is shown; any value other than center, right or justify
            // shows as left.
            const Qt::Alignment h = o.align & Qt::AlignHorizontal_Mask;
            rows += {{QStringLiteral("text"), o.text},
                     {QStringLiteral("font"), o.fontFamily},
                     {QStringLiteral("size"), QString::number(o.fontSize)},
                     {QStringLiteral("bold"), boolText(o.bold)},
                     {QStringLiteral("align"), h == Qt::AlignHCenter ? QStringLiteral("center")
                                               : h == Qt::AlignRight  ? QStringLiteral("right")
                                               : h == Qt::AlignJustify ? QStringLiteral("justify")
                                                                       : QStringLiteral("left")},
                     {QStringLiteral("format"), o.format},
                     {QStringLiteral("dateFormat"), o.dateFormat},
                     {QStringLiteral("stretch"), boolText(o.stretch)},
                     {QStringLiteral("growToBottom"), boolText(o.growToBottom)}};
        }
        if (o.kind != ReportObject::Line)
            rows += {{QStringLiteral("border"), o.borders == BorderAll ? QStringLiteral("all") : o.borders ? QStringLiteral("some") : QStringLiteral("none")},
                     {QStringLiteral("fill"), o.fill.isValid() ? o.fill.name() : QString()}};
        rows += {{QStringLiteral("borderWidth"), QString::number(o.borderWidth)}};
        if (o.kind == ReportObject::Picture)
            rows += {{QStringLiteral("field"), o.field}, {QStringLiteral("path"), o.path}};
    } else {
        rows = {{QStringLiteral("report"), m_doc.name}};
    }
    for (const auto &[k, v] : rows) {
        const int r = m_props->rowCount();
        m_props->insertRow(r);
        auto *key = new QTableWidgetItem(propertyCaption(k));
        key->setData(kKeyRole, k);
        key->setToolTip(k); // the name in the template file
        key->setFlags(Qt::ItemIsEnabled);
        m_props->setItem(r, 0, key);
        // The cell shows the panel word; choice properties list their shown words, and the dataset
        // row offers an empty entry plus every known dataset name.
        auto *value = new QTableWidgetItem(shownWord(k, v));
        if (const Words *w = wordsOf(k)) {
            QStringList shown;
            for (const auto &pair : *w)
                shown << pair.second;
            value->setData(kChoicesRole, shown);
        } else if (k == QLatin1String("dataset")) {
            value->setData(kChoicesRole, QStringList{QString()} + AllDatasetNames());
            value->setData(kEditableRole, true);
        }
        m_props->setItem(r, 1, value);
    }
    m_filling = false;
}

// Returns false and leaves the template alone when a value does not parse, is below its minimum,
// is not an allowed word, or would not read back. Edits go to a copy that is committed through
// change() only when all checks pass; an unknown property name changes nothing and still returns
// true.
bool TfrmRPDesigner::setSelectedProperty(const QString &shownName, const QString &shownValue)
{
    const QString name = propertyKey(shownName);
    const QString value = templateWord(name, shownValue);
    bool ok = true;
    // A value that fails to parse or is below min clears ok; e.g. height "abc", or a font size of
    // 0.5 against the minimum of 1.
    auto num = [&](double *target, double min) {
        bool good = false;
        const double v = value.toDouble(&good);
        if (!good || v < min)
            ok = false;
        else
            *target = v;
    };
    auto flag = [&](bool *target) {
        if (value != QLatin1String("true") && value != QLatin1String("false"))
            ok = false;
        else
            *target = value == QLatin1String("true");
    };
    const QByteArray before = m_doc.toXml();
    ReportTemplate copy = m_doc;
    if (m_band < 0 || m_band >= copy.bands.size()) {
        if (name == QLatin1String("report"))
            copy.name = value;
    } else if (m_object < 0) {
        Band &b = copy.bands[m_band];
        // An empty band name is refused.
        if (name == QLatin1String("name")) { ok = !value.isEmpty(); b.name = value; }
        else if (name == QLatin1String("height")) num(&b.height, 0);
        else if (name == QLatin1String("dataset")) b.dataset = value;
        else if (name == QLatin1String("condition")) b.condition = value;
        else if (name == QLatin1String("printOnEveryPage")) flag(&b.printOnEveryPage);
        else if (name == QLatin1String("keepTogether")) flag(&b.keepTogether);
        else if (name == QLatin1String("stretch")) flag(&b.stretch);
        else if (name == QLatin1String("pageBreakAfter")) flag(&b.pageBreakAfter);
    } else {
        ReportObject &o = copy.bands[m_band].objects[m_object];
        double v = 0;
        if (name == QLatin1String("name")) o.name = value;
        else if (name == QLatin1String("left")) { num(&v, -1e6); o.geometry.moveLeft(v); }
        else if (name == QLatin1String("top")) { num(&v, -1e6); o.geometry.moveTop(v); }
        else if (name == QLatin1String("width")) { num(&v, 0); o.geometry.setWidth(v); }
        else if (name == QLatin1String("height")) { num(&v, 0); o.geometry.setHeight(v); }
        else if (name == QLatin1String("text")) o.text = value;
        else if (name == QLatin1String("font")) o.fontFamily = value;
        else if (name == QLatin1String("size")) num(&o.fontSize, 1);
        else if (name == QLatin1String("bold")) flag(&o.bold);
        else if (name == QLatin1String("align")) {
            // Keeps the vertical alignment and replaces only the horizontal part.
            const Qt::Alignment v2 = o.align & Qt::AlignVertical_Mask;
            if (value == QLatin1String("center")) o.align = Qt::AlignHCenter | v2;
            else if (value == QLatin1String("right")) o.align = Qt::AlignRight | v2;
            else if (value == QLatin1String("left")) o.align = Qt::AlignLeft | v2;
            else if (value == QLatin1String("justify")) o.align = Qt::AlignJustify | v2;
            else ok = false;
        }
        else if (name == QLatin1String("format")) o.format = value;
        else if (name == QLatin1String("dateFormat")) o.dateFormat = value;
        else if (name == QLatin1String("stretch")) flag(&o.stretch);
        else if (name == QLatin1String("growToBottom")) flag(&o.growToBottom);
        else if (name == QLatin1String("border")) {
            // "some" is accepted but leaves the sides as they are; only all and none change them.
            if (value == QLatin1String("all")) o.borders = BorderAll;
            else if (value == QLatin1String("none")) o.borders = 0;
            else ok = value == QLatin1String("some");
        }
        else if (name == QLatin1String("fill")) { o.fill = value.isEmpty() ? QColor() : QColor::fromString(value); ok = value.isEmpty() || o.fill.isValid(); }
        else if (name == QLatin1String("borderWidth")) num(&o.borderWidth, 0);
        else if (name == QLatin1String("field")) o.field = value;
        else if (name == QLatin1String("path")) o.path = value;
    }
    if (!ok)
        return false;
    // Names must stay unique: the file must read back.
    try {
        // A copy whose XML fails to read back, e.g. two objects sharing a name, is refused.
        ReportTemplate::fromXml(copy.toXml());
    } catch (const Error &) {
        return false;
    }
    change([&] { m_doc = copy; });
    Q_UNUSED(before);
    return true;
}

bool TfrmRPDesigner::openFile(const QString &file)
{
    try {
        // fromFile throws before setReportTemplate, so a failed open keeps the current template.
        setReportTemplate(ReportTemplate::fromFile(file));
        m_file = file;
        // Rebuilt again so the title shows the file name set just above.
        rebuild();
        return true;
    } catch (const Error &e) {
        QMessageBox::critical(this, QStringLiteral("错误"), e.message());
        return false;
    }
}

bool TfrmRPDesigner::saveFile(const QString &file)
{
    // QSaveFile writes to a temporary and replaces the target only on commit, so a failed save
    // leaves the old file intact.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_doc.toXml()) < 0 || !f.commit()) {
        QMessageBox::critical(this, QStringLiteral("错误"), QStringLiteral("无法保存“%1”：%2").arg(file, f.errorString()));
        return false;
    }
    m_file = file;
    // Saving clears the modified flag but keeps the undo history.
    m_modified = false;
    rebuild();
    return true;
}

void TfrmRPDesigner::refreshPreview()
{
    try {
        // Standard datasets are refreshed first so the preview uses current data; engine errors
        // show inside the preview tab.
        DatasetRegistry::global().refreshStandard();
        m_preview->setReport(PrepareReport(m_doc, registryLookup()));
    } catch (const Error &e) {
        m_preview->showError(e.message());
    }
}

// True means go on: nothing to save, Discard, or a successful save. Cancel, a cancelled file
// dialog or a failed save returns false.
bool TfrmRPDesigner::askSave()
{
    if (!m_modified)
        return true;
    const auto r = QMessageBox::question(this, QStringLiteral("询问"), QStringLiteral("报表模板已修改，是否保存？"),
                                         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    if (r == QMessageBox::Cancel)
        return false;
    if (r == QMessageBox::Save) {
        if (m_file.isEmpty()) {
            const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("保存报表模板"), QString(), QString::fromUtf16(kTemplateFilter));
            return !f.isEmpty() && saveFile(f);
        }
        return saveFile(m_file);
    }
    return true;
}

// The window closes only when askSave lets it.
void TfrmRPDesigner::closeEvent(QCloseEvent *e)
{
    if (askSave())
        e->accept();
    else
        e->ignore();
}

} // namespace qx
