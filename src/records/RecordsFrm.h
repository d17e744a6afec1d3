#pragma once
// The office registers (samples, purchase requisitions, labels, work
// cards) and the administration records (leave, travel, car use). Each is a
// description for the record layer plus the few rules of its own.
#include "shell/ModuleTabs.h"
#include "widgets/DocumentWindow.h"
#include "widgets/RecordWindow.h"
#include "widgets/SearchWindow.h"
#include "widgets/ToolButton.h"

#include <QToolBar>

#include <memory>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qx::ui {
class PublishedDataset;
}

namespace qx::records {

inline QString s(const char16_t *text) { return QString::fromUtf16(text); }

// The windows describe their fields and filters as short aggregates.
using K = ui::FieldSpec::Kind;
using F = ui::SearchFilter;

// A module tab: its name and caption.
struct Tab {
    const char *name;
    const char16_t *caption;
};
inline constexpr Tab kLeaveTab{"TsLeave", u"请假登记"}, kSearchLeaveTab{"TsSearchLeave", u"查询请假记录"},
    kTravelTab{"TsTravel", u"出差申请"}, kSearchTravelTab{"TsSearchTravel", u"查询出差申请记录"},
    kCarTab{"TsPrivateCar", u"用车登记"}, kSearchCarTab{"TsSearchPrivateCar", u"查询用车登记记录"},
    kSampleTab{"TsSample", u"样品管理"}, kSearchSampleTab{"TsSeachSimple", u"样品查询"},
    kStockTab{"TsStockList", u"物料申购"}, kSearchStockTab{"TsSearchStockList", u"查询物料申购记录"},
    kLabelTab{"TsLabel", u"标签打印"}, kEadTab{"TsEAD", u"工卡打印"};

template <class T>
T *OpenTab(QWidget *from, const Tab &t)
{
    return shell::ShowTabOf<T>(from, QLatin1String(t.name), QString::fromUtf16(t.caption));
}

// A register remembers its tab; its 查找 opens the search tab.
template <class Search>
void LinkSearch(ui::RecordWindow *w, const Tab &own, const Tab &search)
{
    shell::RememberTab(QLatin1String(own.name), w);
    w->addCommand(QStringLiteral("btnFind"), QStringLiteral("查找 &F"), QString(), ui::When::Browse,
                  [w, search] { OpenTab<Search>(w, search); }, QStringLiteral("btnRefresh"));
    ui::CompactToolBar(w->findChild<QToolBar *>()); // the whole bar fits a 1366-pixel screen
}

// A search's 显示 opens the register on the chosen row's number.
template <class Record>
void LinkShow(ui::SearchWindow *w, const Tab &record, const QString &table, const QString &numberField)
{
    w->setShow([w, record, table, numberField](const QVariantMap &row) {
        if (auto *r = OpenTab<Record>(w, record))
            r->showRows(QStringLiteral("select * from %1 where %2 = ?").arg(table, numberField), {row.value(numberField)});
    });
}

// 请假登记 (tab TsLeave) and its search.
class TfrmLeave : public ui::RecordWindow {
    Q_OBJECT
public:
    explicit TfrmLeave(QWidget *parent = nullptr);
};
class TfrmSearchLeave : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSearchLeave(QWidget *parent = nullptr);
};

// 出差申请 (tab TsTravel) and its search.
class TfrmTravel : public ui::RecordWindow {
    Q_OBJECT
public:
    explicit TfrmTravel(QWidget *parent = nullptr);
};
class TfrmSearchTravel : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSearchTravel(QWidget *parent = nullptr);
};

// 公车私用 (tab TsPrivateCar, 用车登记) and its search.
class TfrmPrivateCar : public ui::RecordWindow {
    Q_OBJECT
public:
    explicit TfrmPrivateCar(QWidget *parent = nullptr);

protected:
    bool validate(QString *message) override; // the return mileage is not below the start
};
class TfrmSearchPrivateCar : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSearchPrivateCar(QWidget *parent = nullptr);
};

// 样品管理 (tab TsSample) and its search 查询样品需求.
class TfrmSample : public ui::RecordWindow {
    Q_OBJECT
public:
    explicit TfrmSample(QWidget *parent = nullptr);
};
class TfrmSeachSample : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSeachSample(QWidget *parent = nullptr);
    ~TfrmSeachSample() override;

private:
    std::unique_ptr<ui::PublishedDataset> m_forList;
};

// 物料申购 (tab TsStockList) with its lines, and its search.
class TfrmStockList : public ui::DocumentWindow {
    Q_OBJECT
public:
    explicit TfrmStockList(QWidget *parent = nullptr);
};
class TfrmSearchStockList : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSearchStockList(QWidget *parent = nullptr);
};

// A register kept whole for printing (labels, work cards): every row
// listed, no numbers or audit, 新建/编辑/删除/导入 under `root` B01…B04,
// and a row whose `deleteNeeds` is empty cannot be deleted.
ui::RecordSpec PrintRegister(const QString &objectName, const QString &caption, const QString &table, const QString &keyField,
                             int gridId, int printId, const QString &dataset, const QString &root, const QString &deleteNeeds);

// 标签打印 (tab TsLabel): free-form label rows named by grid layout 25.
class TfrmLabel : public ui::RecordWindow {
    Q_OBJECT
public:
    explicit TfrmLabel(QWidget *parent = nullptr);
};

// 工卡打印 (tab TsEAD): the employees whose work cards are printed.
class TfrmEAD : public ui::RecordWindow {
    Q_OBJECT
public:
    explicit TfrmEAD(QWidget *parent = nullptr);
    // 照片: the picture in `file`, made small, becomes the employee's photo.
    bool setPhotoFile(const QString &file);

private:
    void showPhoto();
    class QLabel *m_photo;
};

} // namespace qx::records
