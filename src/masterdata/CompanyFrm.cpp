/*
 * Two dialogs. TfrmCompany edits the single DicComp row: text fields on generated form pages, four
 * memo tabs, and six picture tabs whose JPG bytes are stored in the row. TfrmAccount edits
 * account-set configuration values keyed by codes, such as C01QP001. It loads them at
 * construction, and on 确定 it checks the four formula texts before writing the rest inside a
 * transaction. Both dialogs delete themselves when closed and close only after a save succeeds or
 * on Escape.
 */
#include "CompanyFrm.h"
#include "Common.h"
#include "MasterList.h"

#include "core/Config.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Formula.h"
#include "widgets/FormBuilder.h"
#include "widgets/FieldBinding.h"
#include "widgets/DialogHooks.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <algorithm>
#include <QVBoxLayout>

namespace qx::masterdata {

namespace {
// A label that calls `clicked`, when it is set, on a left-button release; each picture tab is one
// of these.
class ClickLabel : public QLabel {
public:
    std::function<void()> clicked;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && clicked)
            clicked();
    }
};
} // namespace

// The order matters: the constructor pairs index i of this list with index i of picTitles and
// delCaptions.
const QStringList &TfrmCompany::pictureFields()
{
    static const QStringList f{QStringLiteral("CoCnLogo"), QStringLiteral("CoEnLogo"), QStringLiteral("CoGZ"),
                               QStringLiteral("CoHTZ"),    QStringLiteral("CoCover1"), QStringLiteral("CoCover2")};
    return f;
}

TfrmCompany::TfrmCompany(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmCompany"));
    setWindowTitle(QStringLiteral("企业资料"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_data = new DataSet(this);
    // Writes go back to DicComp with CompID as the key.
    m_data->setUpdateTable(QStringLiteral("DicComp"), {QStringLiteral("CompID")});
    m_binder = new ui::FieldBinder(m_data, this);
    auto *lay = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pgcCompany"));
    const std::pair<const char *, const char *> texts[] = {
        {"CoCnName", "中文企业名称："}, {"CoEnName", "英文企业名称："}, {"CoCnAbridge", "缩写："}, {"CoEnAbridge", "缩写："},
        {"CoCnCorporate", "法人代表(中文)："}, {"CoEnCorporate", "法人代表(英文)："}, {"CoCnContact", "联系人(中文)："},
        {"CoEnContact", "联系人(英文)："}, {"CoCnPhone", "联系电话(中文)："}, {"CoEnPhone", "联系电话(英文)："},
        {"CoCnAddress", "中文企业地址："}, {"CoEnAddress", "英文企业地址："}, {"CoZip", "企业邮编："}, {"CoTel", "企业电话："},
        {"CoFax", "企业传真："}, {"CoEmail", "企业电邮："}, {"CoHomePage", "企业主页："}, {"CoTax", "企业税号："},
        {"CoBankName", "企业开户银行："}, {"CoBankAccount", "企业银行账号："}, {"CoBankSWIFTCode", "银行国际代码："},
        {"CoBankAddress", "企业银行地址："}};
    QList<ui::FieldSpec> fields;
    // Each pair becomes a FieldSpec with the default kind; the captions are converted from UTF-8.
    for (auto [f, c] : texts) {
        ui::FieldSpec s;
        s.field = QLatin1String(f);
        s.caption = QString::fromUtf8(c);
        fields << s;
    }
    {
        ui::FormOptions form;
        form.columns = 2;
        form.namesByKind = true;
        form.numberFormat = QStringLiteral("0.##");
        ui::BuildForm(pages, m_binder, fields, form);
    }
    const std::pair<const char *, const char *> memos[] = {
        {"CoMainBusiness", "主营业务"}, {"CoIntroduction1", "简介1"}, {"CoIntroduction2", "简介2"}, {"CoIntroduction3", "简介3"}};
    // Each memo gets its own tab and is bound straight to its field, named "edt" plus the field.
    for (auto [f, title] : memos) {
        auto *m = new QPlainTextEdit;
        m->setObjectName(QStringLiteral("edt") + QLatin1String(f));
        pages->addTab(m, QString::fromUtf8(title));
        m_binder->bind(m, QLatin1String(f));
    }
    const char *picTitles[] = {"中文Logo", "英文Logo", "公章", "合同章", "封面图1", "封面图2"};
    const char *delCaptions[] = {"删除中文Logo", "删除英文Logo", "删除公章图片", "删除合同章图片", "删除封面图1", "删除封面图2"};
    // The six picture fields, six titles and six delete captions are walked by the same index.
    for (int i = 0; i < pictureFields().size(); ++i) {
        const QString field = pictureFields().at(i);
        auto *pic = new ClickLabel;
        pic->setObjectName(QStringLiteral("img") + field);
        pic->setAlignment(Qt::AlignCenter);
        pic->setFrameShape(QFrame::StyledPanel);
        pic->clicked = [this, field] { ui::Guard(this, [&] { pickPicture(field); }); };
        // A right-click on a picture lists its delete action.
        pic->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto *del = new QAction(QString::fromUtf8(delCaptions[i]), pic);
        del->setObjectName(QStringLiteral("mniDel") + field);
        connect(del, &QAction::triggered, this, [this, field] { ui::Guard(this, [&] { deletePicture(field); }); });
        pic->addAction(del);
        pages->addTab(pic, QString::fromUtf8(picTitles[i]));
        // showPictures walks this map of field to label to redraw every picture.
        m_pics.insert(field, pic);
    }
    lay->addWidget(pages, 1);
    auto *foot = new QHBoxLayout;
    auto *note = new QLabel(QStringLiteral("企业资料的内容可以在任何的报表设计中被引用"), this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setStyleSheet(QStringLiteral("color:#C0504D"));
    foot->addWidget(note, 1);
    auto *ok = new QPushButton(QStringLiteral("确定 &O"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    // Closes only when Guard reports that save() finished without an error.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (ui::Guard(this, [this] { save(); }))
            close();
    });
    foot->addWidget(ok);
    lay->addLayout(foot);
    resize(760, 520);
}

void TfrmCompany::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Loads only on the first show, so showing the dialog again does not re-read the row over
    // edits in progress.
    if (m_loaded)
        return;
    m_loaded = true;
    ui::Guard(this, [this] {
        m_data->setQuery(QStringLiteral("select * from DicComp order by CompID"));
        m_data->open();
        // An empty table throws; Guard shows the message and the dialog stays without a row.
        if (m_data->isEmpty())
            throw Error(QStringLiteral("企业资料不存在。"));
        m_data->first();
        // The row is put into edit at once, so the binder and the picture actions write straight
        // into it.
        m_data->edit();
        m_binder->setEditable(true);
        m_binder->refresh();
    });
    // Runs even when loading failed; with no current row every label shows the click-to-add text.
    showPictures();
}

void TfrmCompany::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Escape drops the row's unsaved changes and closes without writing anything.
        ui::Guard(this, [this] { m_data->cancel(); });
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmCompany::showPictures()
{
    for (auto it = m_pics.cbegin(); it != m_pics.cend(); ++it) {
        QImage img;
        // Bytes that are empty or not an image give a null image, so the label shows 单击添加图片
        // instead.
        if (m_data->isOpen() && m_data->currentRow() >= 0)
            img.loadFromData(m_data->field(it.key()).toByteArray());
        it.value()->setProperty("hasPicture", !img.isNull());
        if (img.isNull())
            it.value()->setText(QStringLiteral("单击添加图片"));
        else
            it.value()->setPixmap(QPixmap::fromImage(img.scaled(QSize(600, 380), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
}

void TfrmCompany::pickPicture(const QString &field)
{
    const QString filter = QtFilter(QStringLiteral("JPG 图片(*.jpg)|*.jpg|"));
    // An empty file name means the dialog was cancelled, and nothing changes.
    const QString file = ui::ChooseOpenFile(this, filter);
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件：%1").arg(file));
    // The file's bytes go into the row only; the database sees them at 确定.
    m_data->setField(field, f.readAll());
    showPictures();
}

void TfrmCompany::deletePicture(const QString &field)
{
    if (!ui::Ask(this, QStringLiteral("删除图片可能影响引用该图片的报表，您确定要删除吗？")))
        return;
    // Stores a null byte-array value, so showPictures finds no image and shows the placeholder
    // again.
    m_data->setField(field, QVariant(QMetaType(QMetaType::QByteArray)));
    showPictures();
}

void TfrmCompany::save()
{
    // Posts the row being edited, then sends its changes to DicComp; an error from either leaves
    // the dialog open.
    m_data->post();
    m_data->applyUpdates();
}

// ---------------------------------------------------------------- account set

TfrmAccount::TfrmAccount(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmAccount"));
    setWindowTitle(QStringLiteral("帐套属性"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *lay = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    lay->addWidget(pages, 1);
    QFormLayout *form = nullptr;
    // Each call adds a tab and points `form` at its layout. So check and text calls without `into`
    // go to the page created last, and the call order decides the page.
    auto page = [&](const QString &title) {
        auto *w = new QWidget;
        form = new QFormLayout(w);
        pages->addTab(w, title);
    };
    // Every checkbox is stored in m_checks under its code, which load and save read and write as a
    // boolean config value.
    auto check = [&](const char *code, const QString &caption, QFormLayout *into = nullptr) {
        auto *c = new QCheckBox(caption);
        c->setObjectName(QStringLiteral("chk") + QLatin1String(code));
        (into ? into : form)->addRow(c);
        m_checks.insert(QLatin1String(code), c);
        return c;
    };
    // A memo makes a short QPlainTextEdit, and otherwise a QLineEdit is used; either is stored in
    // m_texts under its code.
    auto text = [&](const char *code, const QString &caption, bool memo, QFormLayout *into = nullptr) {
        QWidget *w;
        if (memo) {
            auto *m = new QPlainTextEdit;
            m->setMaximumHeight(70);
            w = m;
        } else {
            w = new QLineEdit;
        }
        w->setObjectName(QStringLiteral("edt") + QLatin1String(code));
        (into ? into : form)->addRow(caption, w);
        m_texts.insert(QLatin1String(code), w);
    };
    page(QStringLiteral("全局设置"));
    check("S01QP002", QStringLiteral("默认关闭导航栏"));
    // Hidden, but still in m_checks, so its value is loaded and saved like the others.
    check("F02QP001", QStringLiteral("收支登记启用签名模式"))->setVisible(false);
    check("C01QP001", QStringLiteral("允许随时修改往来名称"));
    check("C01QP002", QStringLiteral("强制为往来分配专管操作员"));
    auto *group = new QGroupBox(QStringLiteral("激励员"));
    auto *gl = new QFormLayout(group);
    check("S02Hl001", QStringLiteral("是否显示激励员"), gl);
    text("S02Hl003", QStringLiteral("激励语："), false, gl);
    form->addRow(group);
    check("S01QP003", QStringLiteral("隐藏数据库路径参数"));
    auto *rateRow = new QHBoxLayout;
    auto *rateCheck = new QCheckBox(QStringLiteral("是否自动填写汇率"));
    rateCheck->setObjectName(QStringLiteral("chkS01QP004"));
    // The checkbox and m_rate both use code S01QP004: save writes it once as a boolean and once as
    // a float.
    m_checks.insert(QStringLiteral("S01QP004"), rateCheck);
    m_rate = new ui::NumberBox;
    m_rate->setObjectName(QStringLiteral("edtS01QP004"));
    m_rate->setFormat(QStringLiteral("0.####"));
    rateRow->addWidget(rateCheck);
    rateRow->addWidget(m_rate);
    form->addRow(rateRow);
    page(QStringLiteral("报价设置"));
    check("Y01QP001", QStringLiteral("开启项目参数功能"));
    check("Y01QP002", QStringLiteral("开启项目构件功能"));
    text("Y01QP003", QStringLiteral("汇算项目单价公式："), true);
    text("Y01QP005", QStringLiteral("汇算元件合计金额公式："), true);
    check("Y01QP007", QStringLiteral("仅项目构件跟随折扣，否则为1"));
    check("Y01QP006", QStringLiteral("开启价格保护功能"));
    check("Y01QP008", QStringLiteral("复制商品前6项自定义文本字段"));
    check("Y01QP009", QStringLiteral("复制商品前3项自定义数字字段"));
    page(QStringLiteral("合同设置"));
    check("Y02QP001", QStringLiteral("开启项目参数功能"));
    check("Y02QP002", QStringLiteral("开启项目构件功能"));
    text("Y02QP003", QStringLiteral("汇算项目单价公式："), true);
    text("Y02QP005", QStringLiteral("汇算元件合计金额公式："), true);
    check("Y02QP007", QStringLiteral("仅项目构件跟随折扣，否则为1"));
    check("Y02QP008", QStringLiteral("复制商品前6项自定义文本字段"));
    check("Y02QP009", QStringLiteral("复制商品前3项自定义数字字段"));
    page(QStringLiteral("商品设置"));
    check("G01QP001", QStringLiteral("允许随时修改商品名称"));
    check("G01QP002", QStringLiteral("设置显示商品图片的模式(0-显示路径图片；1-显示数据库图片)"));
    check("G01QP003", QStringLiteral("设置路径商品图片模式下是否使用相对路径(0-采取；1-不采取)"));
    // The code-length box is kept out of both maps and handled on its own in load, save and
    // control.
    m_length = new ui::NumberBox;
    m_length->setObjectName(QStringLiteral("edtG01QP004"));
    m_length->setFormat(QStringLiteral("0"));
    form->addRow(QStringLiteral("商品编号长度："), m_length);

    auto *ok = new QPushButton(QStringLiteral("确定 &O"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    connect(ok, &QPushButton::clicked, this, [this] {
        if (ui::Guard(this, [this] { save(); }))
            close();
    });
    auto *foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(ok);
    lay->addLayout(foot);
    // Config values are read once, at construction; a failure is shown and the dialog keeps its
    // defaults.
    ui::Guard(this, [this] { load(); });
    resize(560, 460);
}

QWidget *TfrmAccount::control(const QString &code) const
{
    // Lookup order is the length box, then the text editors, then the checkboxes; an unknown code
    // gives null.
    if (code == QLatin1String("G01QP004"))
        return m_length;
    if (QWidget *w = m_texts.value(code))
        return w;
    return m_checks.value(code);
}

void TfrmAccount::load()
{
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        it.value()->setChecked(GetConfigValue(it.key()));
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const QString t = GetConfigText(it.key());
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            e->setText(t);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(it.value()))
            m->setPlainText(t);
    }
    m_rate->setValue(GetConfigFloat(QStringLiteral("S01QP004")));
    m_length->setValue(GetConfigInt(QStringLiteral("G01QP004")));
}

void TfrmAccount::save()
{
    // The calculation texts are compiled before anything is kept; a fault
    // is shown at its field and nothing is written.
    struct Text {
        const char *code;
        formula::Kind kind;
        const char16_t *name;
    };
    static const Text formulas[] = {
        {"Y01QP003", formula::Kind::SelectList, u"汇算项目单价公式（Y01QP003）"},
        {"Y01QP005", formula::Kind::Expression, u"汇算元件合计金额公式（Y01QP005）"},
        {"Y02QP003", formula::Kind::SelectList, u"合同的汇算项目单价公式（Y02QP003）"},
        {"Y02QP005", formula::Kind::Expression, u"合同的汇算元件合计金额公式（Y02QP005）"},
    };
    for (const Text &f : formulas) {
        auto *edit = qobject_cast<QPlainTextEdit *>(m_texts.value(QLatin1String(f.code)));
        // Empty formula texts are not checked, and they are still saved as empty.
        if (!edit || edit->toPlainText().trimmed().isEmpty())
            continue;
        try {
            // Unit-price texts are checked as select lists and total-amount texts as expressions,
            // both against TQuos.
            formula::check(edit->toPlainText(), f.kind, QString::fromUtf16(f.name), QStringLiteral("TQuos"));
        } catch (const formula::Fault &e) {
            // On a fault the tab holding the editor is brought forward, and the cursor moves to
            // the fault's index, capped at the text length.
            if (auto *pages = findChild<QTabWidget *>())
                for (int i = 0; i < pages->count(); ++i)
                    if (pages->widget(i)->isAncestorOf(edit))
                        pages->setCurrentIndex(i);
            if (e.index() >= 0) {
                QTextCursor c = edit->textCursor();
                c.setPosition(std::min(e.index(), int(edit->toPlainText().size())));
                edit->setTextCursor(c);
            }
            edit->setFocus();
            // Rethrown so Guard shows the fault and the OK handler keeps the dialog open.
            throw;
        }
    }
    // The checkboxes, the texts and the rate are written together and committed at once.
    Transaction t;
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        SetConfigValue(it.key(), it.value()->isChecked());
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            SetConfigText(it.key(), e->text());
        else if (auto *m = qobject_cast<QPlainTextEdit *>(it.value()))
            SetConfigText(it.key(), m->toPlainText());
    }
    SetConfigFloat(QStringLiteral("S01QP004"), m_rate->value().toDouble());
    t.commit();
    QString message;
    // The code length is rounded, so 7.6 becomes 8, and then clamped. Any clamp message is shown
    // before the value is stored, outside the transaction.
    const int length = ClampGoodsCodeLength(qRound(m_length->value().toDouble()), &message);
    if (!message.isEmpty())
        ui::Info(this, message);
    SetConfigInt(QStringLiteral("G01QP004"), length);
}

void TfrmAccount::keyPressEvent(QKeyEvent *e)
{
    // Escape closes without saving anything.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace qx::masterdata
