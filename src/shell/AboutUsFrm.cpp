/*
 * Builds three shell dialogs. TfrmAboutUs shows the application picture and title, plus the
 * contact settings that are filled in. Pressing F12 there opens TfrmCheckSuper, which checks an
 * access code and, when it passes, runs the callback handed down from the about dialog. TfrmQRcode
 * shows one QR image per contact setting, drawn by QrImage with libqrencode. All three dialogs
 * delete themselves when closed, and contact values come through setting(), where an empty string
 * means not set.
 */
#include "AboutUsFrm.h"
#include "AppImages.h"
#include "Outside.h"
#include "core/Config.h"
#include "core/Session.h"
#include "widgets/MessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <qrencode.h>

namespace qx::shell {

namespace {

// Returns the trimmed configuration text for a code; v starts empty and is assigned only inside
// the guarded call.
QString setting(const char *code)
{
    QString v;
    ui::Guard(nullptr, [&] { v = GetConfigText(QLatin1String(code)).trimmed(); });
    return v;
}

} // namespace

TfrmAboutUs::TfrmAboutUs(std::function<void()> onAccessGranted, QWidget *parent)
    : QDialog(parent)
    , m_onGranted(std::move(onAccessGranted))
{
    setObjectName(QStringLiteral("TfrmAboutUs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关于我们"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 12);
    // A fixed size constraint makes the dialog take exactly the size its contents need.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    auto *img = new QLabel(this);
    img->setObjectName(QStringLiteral("imgAboutUs"));
    img->setFixedSize(440, 150);
    img->setScaledContents(true);
    img->setPixmap(QPixmap::fromImage(LoadPicture(AppPicture::AboutUs)));
    lay->addWidget(img);

    auto *info = new QVBoxLayout;
    info->setContentsMargins(24, 8, 24, 4);
    info->setSpacing(6);
    auto *version = new QLabel(session().AppTitle, this);
    version->setObjectName(QStringLiteral("lblVersion"));
    QFont vf = version->font();
    vf.setBold(true);
    vf.setPointSizeF(vf.pointSizeF() * 1.15);
    version->setFont(vf);
    info->addWidget(version);
    QStringList lines;
    const struct {
        const char16_t *label;
        const char *code;
    } contacts[] = {{u"网站：", kCfgHomePageUrl}, {u"邮箱：", kCfgFeedbackMail}, {u"QQ：", kCfgContactQQ},
                    {u"微信：", kCfgContactWeChat}, {u"电话：", kCfgContactPhone}};
    // Only settings with a value become lines. Values are HTML-escaped because the label is rich
    // text joined with <br>; the fixed labels need no escaping.
    for (const auto &c : contacts) {
        const QString v = setting(c.code);
        if (!v.isEmpty())
            lines << QString::fromUtf16(c.label) + v.toHtmlEscaped();
    }
    // When no contact is set, a single placeholder sentence is shown instead.
    auto *contact = new QLabel(lines.isEmpty() ? QStringLiteral("联系方式尚未设置。") : lines.join(QStringLiteral("<br>")), this);
    contact->setObjectName(QStringLiteral("lblContact"));
    contact->setTextFormat(Qt::RichText);
    contact->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info->addWidget(contact);
    auto *copyright = new QLabel(QStringLiteral("Quovix 报价 · 合同 · 往来管理系统。保留所有权利。"), this);
    copyright->setForegroundRole(QPalette::PlaceholderText);
    info->addWidget(copyright);
    lay->addLayout(info);

    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    row->addWidget(ok);
    row->addSpacing(16);
    lay->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAboutUs::keyPressEvent(QKeyEvent *event)
{
    // Only a bare F12 is taken; every other key goes to QDialog, so Esc and Enter keep their usual
    // behaviour.
    if (event->key() == Qt::Key_F12 && event->modifiers() == Qt::NoModifier) {
        openAccessCheck();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmAboutUs::openAccessCheck()
{
    // The check dialog gets its own copy of the callback and is a child of this dialog. open() is
    // window-modal and returns at once.
    auto *check = new TfrmCheckSuper(m_onGranted, this);
    check->open();
}

// ---------------------------------------------------------------- TfrmCheckSuper

TfrmCheckSuper::TfrmCheckSuper(std::function<void()> onGranted, QWidget *parent)
    : QDialog(parent)
    , m_onGranted(std::move(onGranted))
{
    setObjectName(QStringLiteral("TfrmCheckSuper"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("权限检验"));
    auto *lay = new QGridLayout(this);
    lay->setSizeConstraint(QLayout::SetFixedSize);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtCheckSuper"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMinimumWidth(200);
    lay->addWidget(new QLabel(QStringLiteral("授权凭证："), this), 0, 0);
    lay->addWidget(m_edit, 0, 1, 1, 2);
    auto *ok = new QPushButton(QStringLiteral("确定 &O"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    // With auto-default off on both buttons, Enter in the edit fires only returnPressed, so
    // confirm runs once.
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("取消 &C"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    lay->addWidget(ok, 1, 1);
    lay->addWidget(cancel, 1, 2);
    connect(ok, &QPushButton::clicked, this, &TfrmCheckSuper::confirm);
    connect(m_edit, &QLineEdit::returnPressed, this, &TfrmCheckSuper::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCheckSuper::confirm()
{
    bool ok = false;
    // ok starts false and becomes true only when the check completes and accepts the code.
    ui::Guard(this, [&] { ok = CheckAccessCode(m_edit->text()); });
    if (!ok) {
        ui::Warn(this, QStringLiteral("授权无效！"), QStringLiteral("警告"));
        // Clearing the field lets the user retry straight away; the dialog stays open.
        m_edit->clear();
        return;
    }
    // The callback may be empty; success is then only reported.
    if (m_onGranted)
        m_onGranted();
    ui::Warn(this, QStringLiteral("程序设置已经开启！"), QStringLiteral("警告"));
    accept();
}

// ---------------------------------------------------------------- TfrmQRcode

QImage QrImage(const QString &text, int scale)
{
    const QByteArray utf8 = text.toUtf8();
    // libqrencode picks the smallest version that fits (0), with medium error correction, 8-bit
    // mode and case kept; it returns null when it cannot encode, and this function then returns a
    // null image.
    QRcode *code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    // Adds a 4-module quiet border on each side. E.g. a 21-module code at scale 4 gives (21 + 8) ×
    // 4 = 116 pixels square.
    const int quiet = 4, w = code->width, size = (w + 2 * quiet) * scale;
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            if (code->data[y * w + x] & 1)
                p.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
    // The painter is ended before the image is returned, and the code buffer is freed once drawing
    // is done.
    p.end();
    QRcode_free(code);
    return img;
}

TfrmQRcode::TfrmQRcode(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfrmQRcode"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("扫码联系"));
    // Borderless: the frame is drawn here.
    setStyleSheet(QStringLiteral("#TfrmQRcode { border: 1px solid palette(mid); }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 14);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto *title = new QLabel(QStringLiteral("扫码联系我们"), this);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    title->setFont(tf);
    outer->addWidget(title);
    auto *lay = new QHBoxLayout;
    lay->setSpacing(24);
    outer->addLayout(lay);
    const struct {
        const char16_t *label;
        const char *code;
        const char *name;
    } tiles[] = {{u"QQ：", kCfgContactQQ, "imgQQ"}, {u"微信：", kCfgContactWeChat, "imgWeChat"}, {u"网站：", kCfgHomePageUrl, "imgWeb"}};
    for (const auto &t : tiles) {
        const QString value = setting(t.code);
        auto *col = new QVBoxLayout;
        auto *caption = new QLabel(QString::fromUtf16(t.label) + (value.isEmpty() ? QStringLiteral("未设置") : value), this);
        caption->setAlignment(Qt::AlignCenter);
        auto *pic = new QLabel(this);
        pic->setObjectName(QLatin1String(t.name));
        pic->setFixedSize(164, 164);
        pic->setAlignment(Qt::AlignCenter);
        // An empty value is not encoded; a null image, whether from an empty value or a failed
        // encode, shows the placeholder.
        const QImage qr = value.isEmpty() ? QImage() : QrImage(value, 4);
        if (qr.isNull()) {
            pic->setText(QStringLiteral("（未设置）"));
            pic->setFrameShape(QFrame::StyledPanel);
        } else {
            // Fast (nearest-pixel) scaling keeps module edges crisp when fitting into the
            // 164-pixel box.
            pic->setPixmap(QPixmap::fromImage(qr).scaled(164, 164, Qt::KeepAspectRatio, Qt::FastTransformation));
        }
        col->setSpacing(6);
        col->addWidget(pic);
        col->addWidget(caption);
        col->addStretch();
        lay->addLayout(col);
    }
    auto *hint = new QLabel(QStringLiteral("点击任意处或按 Esc 关闭"), this);
    hint->setForegroundRole(QPalette::PlaceholderText);
    hint->setAlignment(Qt::AlignRight);
    outer->addWidget(hint);
}

// Any click closes the borderless dialog; Esc reaches QDialog's default handling.
void TfrmQRcode::mousePressEvent(QMouseEvent *) { accept(); }

} // namespace qx::shell
