// 工卡打印: the employees whose work cards are printed, each with a photo
// kept in the row so every operator's card shows it.
#include "RecordsFrm.h"

#include "core/DataSet.h"
#include "widgets/DialogHooks.h"
#include "widgets/MessageBox.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QSplitter>
#include <QTabWidget>

namespace qx::records {

namespace {

// Built on PrintRegister with grid layout 26, print template 13, and permission codes formed from
// the root code plus B01…B04. Deleting a row requires EadCardID.
ui::RecordSpec eadSpec()
{
    ui::RecordSpec r = PrintRegister(QStringLiteral("TfrmEAD"), s(u"工卡打印"), QStringLiteral("TEAD"), QStringLiteral("EadID"), 26, 13,
                                     s(u"工卡列表"), QStringLiteral("O02Y02A6"), QStringLiteral("EadCardID"));
    r.fields = {
        {QStringLiteral("EadCardID"), s(u"职工编号：")},
        {QStringLiteral("EadName"), s(u"职工姓名：")},
        {QStringLiteral("EadSex"), s(u"性　　别："), K::PickList, s(u"性别资料")},
        {QStringLiteral("EadBDate"), s(u"出生日期："), K::Date},
        {QStringLiteral("EadAge"), s(u"年　　龄："), K::Number, {}, QStringLiteral("0")},
        {QStringLiteral("EadDept"), s(u"所属部门："), K::PickList, s(u"部门资料")},
        {QStringLiteral("EadPosition"), s(u"职　　务："), K::PickList, s(u"职务资料")},
        {QStringLiteral("EadJoinDate"), s(u"入职日期："), K::Date},
        {QStringLiteral("EadLDate"), s(u"离职日期："), K::Date},
        {QStringLiteral("EadHometown"), s(u"籍　　贯：")},
        {QStringLiteral("EadProvince"), s(u"省　　籍：")},
        {QStringLiteral("EadCity"), s(u"市　　籍：")},
        {QStringLiteral("EadTown"), s(u"县(镇)籍：")},
        {QStringLiteral("EadAddress"), s(u"居住地址："), K::Edit, {}, {}, {}, 2},
        {QStringLiteral("EadFather"), s(u"父　　亲：")},
        {QStringLiteral("EadMother"), s(u"母　　亲：")},
        {QStringLiteral("EadMobile"), s(u"移动电话：")},
        {QStringLiteral("EadHomePhone"), s(u"家宅电话：")},
    };
    // Three side entries that open the pick lists used by the department, position and sex fields.
    r.side = {ui::PickListEntry("nviEadDept", s(u"部门资料"), "S02M05A01", s(u"部门资料"), s(u"企业资料管理 - [部门资料]")),
              ui::PickListEntry("nviEadPosition", s(u"职务资料"), "O02Y02A6B06", s(u"职务资料"), s(u"工卡打印管理 - [职务资料]")),
              ui::PickListEntry("nviEadSex", s(u"性别资料"), "O02Y02A6B07", s(u"性别资料"), s(u"工卡打印管理 - [性别资料]"))};
    return r;
}

// Photos are stored small: a card shows them about 22 × 28 mm.
constexpr int kPhotoSide = 480;

} // namespace

// Wraps the record form and the photo label in one row widget inside the splitter.
TfrmEAD::TfrmEAD(QWidget *parent) : RecordWindow(eadSpec(), parent)
{
    // The photo beside the form.
    m_photo = new QLabel(this);
    m_photo->setObjectName(QStringLiteral("imgEadPhoto"));
    m_photo->setFixedSize(105, 135);
    m_photo->setAlignment(Qt::AlignCenter);
    m_photo->setFrameShape(QFrame::Box);
    m_photo->setStyleSheet(QStringLiteral("color:#999999"));
    if (QWidget *form = pages()) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // The row is inserted at the form's splitter index while the form is still in the
        // splitter. Adding the form to the row's layout right after that moves it out of the
        // splitter and into the row.
        splitter()->insertWidget(splitter()->indexOf(form), row);
        h->addWidget(form, 1);
        h->addWidget(m_photo, 0, Qt::AlignTop);
        row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }
    // The photo command is available only in edit state; a cancelled file dialog changes nothing.
    addCommand(QStringLiteral("btnPhoto"), s(u"照片 &H"), QString(), ui::When::Edit, [this] {
        const QString file = ui::ChooseOpenFile(this, s(u"图片文件 (*.jpg *.jpeg *.png *.bmp)"));
        if (!file.isEmpty())
            setPhotoFile(file);
    }, QStringLiteral("btnSave"));
    // All three signals redraw the photo: moving to another row, a field change (including the one
    // setPhotoFile makes), and a state change such as a cancel.
    connect(data(), &DataSet::currentChanged, this, [this] { showPhoto(); });
    connect(data(), &DataSet::valueChanged, this, [this] { showPhoto(); });
    connect(data(), &DataSet::stateChanged, this, [this] { showPhoto(); });
    showPhoto();
}

bool TfrmEAD::setPhotoFile(const QString &file)
{
    // The photo is only written while a record is being edited; otherwise the function returns
    // false without reading the file.
    if (!isEditing())
        return false;
    QImageReader reader(file);
    // Applies the orientation stored in the image's metadata, so the photo is stored upright.
    reader.setAutoTransform(true);
    QImage img = reader.read();
    if (img.isNull()) {
        ui::Info(this, s(u"无法读取图片文件“%1”。").arg(file));
        return false;
    }
    // The image is only ever scaled down, keeping its aspect ratio, for example 1200×900 becomes
    // 480×360. A 300×400 image keeps its size.
    if (img.width() > kPhotoSide || img.height() > kPhotoSide)
        img = img.scaled(kPhotoSide, kPhotoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Every photo is stored as JPEG at quality 90, whatever its source format.
    img.save(&buf, "JPG", 90);
    // The result is Guard's own, so the function returns false when setField throws.
    return ui::Guard(this, [&] { data()->setField(QStringLiteral("EadPhoto"), bytes); });
}

void TfrmEAD::showPhoto()
{
    QImage img;
    // A closed data set or an empty position leaves the image null, and so do empty or unreadable
    // bytes.
    if (data()->isOpen() && data()->currentRow() >= 0)
        img.loadFromData(data()->field(QStringLiteral("EadPhoto")).toByteArray());
    if (img.isNull()) {
        m_photo->setPixmap(QPixmap());
        m_photo->setText(s(u"照片"));
        return;
    }
    // Scaled to fit the 105×135 label less 4 px, that is 101×131, which keeps the box frame clear.
    m_photo->setPixmap(QPixmap::fromImage(img.scaled(m_photo->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace qx::records
