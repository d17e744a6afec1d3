#pragma once
#include "Followup.h"
// The follow-up registers and their searches. Each is a description for the
// record layer plus the few rules of its own.
#include "widgets/DocumentWindow.h"
#include "widgets/RecordWindow.h"
#include "widgets/SearchWindow.h"

#include <memory>

class QLineEdit;

namespace qx::ui {
class PublishedDataset;
}

namespace qx::followup {

// 货物寄送 (tab TsSend).
class TfrmSend : public ui::RecordWindow {
    Q_OBJECT
public:
    explicit TfrmSend(QWidget *parent = nullptr);
    void cmdExchange(); // 交换: sender and recipient change places
    static QStringList recipientFields();
    static QStringList senderFields();

protected:
    void onNewRecord() override;
};

// 查询货物寄送记录 (tab TsSearchSend).
class TfrmSearchSend : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSearchSend(QWidget *parent = nullptr);
    void cmdExchange(); // swaps the two company names
    // A company box's look-up: one partner fills that side's boxes.
    void lookUp(bool recipient);
};

// 收支登记 (tab TsPayAndRec).
class TfrmPayAndRec : public ui::DocumentWindow {
    Q_OBJECT
public:
    explicit TfrmPayAndRec(QWidget *parent = nullptr);
    void cmdClose();   // 结案 / 反结
    int summaryRows() const; // rows the 摘要 drop-down shows
    bool isClosed() const;

protected:
    void onNewRecord() override;
    void showEvent(QShowEvent *e) override;

private:
    void updateCloseCaption();
    void fillSummaries();
    int m_summaryRows = 6;
};

// 查询收支 (tab TsSeachPayAndRec).
class TfrmSeachPayAndRec : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSeachPayAndRec(QWidget *parent = nullptr);

protected:
    void moreConditions(QString *sql, QVariantList *params) const override;
};

// 票据管理 (tab TsCheck, 票据打印).
class TfrmCheck : public ui::RecordWindow {
    Q_OBJECT
public:
    explicit TfrmCheck(QWidget *parent = nullptr);

protected:
    void onNewRecord() override;
};

// 查询票据打印记录 (tab TsSearchCheck).
class TfrmSearchCheck : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSearchCheck(QWidget *parent = nullptr);
    ~TfrmSearchCheck() override;
    void lookUp(bool payer);

private:
    std::unique_ptr<ui::PublishedDataset> m_forCheques;
};

// 发票签收 (tab TsSignInvoice).
class TfrmSignInvoice : public ui::DocumentWindow {
    Q_OBJECT
public:
    explicit TfrmSignInvoice(QWidget *parent = nullptr);
    void cmdCopyLine(); // 增号复制

protected:
    void onNewRecord() override;
    void onNewLine() override;
};

// 查询发票签收记录 (tab TsSearchSignInvoice).
class TfrmSearchSignInvoice : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSearchSignInvoice(QWidget *parent = nullptr);
    DataSet *lines() const { return m_lines; }

private:
    DataSet *m_lines;
};

// 单据核销 (tab TsWriteOffsBill).
class TfrmWriteOffsBill : public ui::RecordWindow {
    Q_OBJECT
public:
    explicit TfrmWriteOffsBill(QWidget *parent = nullptr);
    void cmdClose(); // 结案 / 反结

protected:
    void onNewRecord() override;

private:
    void updateCloseCaption();
};

// 查询单据核销记录 (tab TsSearchWriteOffsBill).
class TfrmSearchWriteOffsBill : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSearchWriteOffsBill(QWidget *parent = nullptr);

protected:
    void moreConditions(QString *sql, QVariantList *params) const override;

private:
    ui::DateBox *m_billFrom, *m_billTo, *m_deliveryFrom, *m_deliveryTo;
};

// 联络函件 (tab TsContactLetter).
class TfrmContactLetter : public ui::RecordWindow {
    Q_OBJECT
public:
    explicit TfrmContactLetter(QWidget *parent = nullptr);
};

// 查询联络函件 (tab TsSearchContactLetter).
class TfrmSearchContactLetter : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSearchContactLetter(QWidget *parent = nullptr);
};

// Tab names and captions of the registers and their searches.
struct TabNames {
    const char *tab;
    const char16_t *caption;
};
inline constexpr TabNames kSendTab{"TsSend", u"货物寄送"}, kSearchSendTab{"TsSearchSend", u"查询货物寄送记录"},
    kPayTab{"TsPayAndRec", u"收支登记"}, kSearchPayTab{"TsSeachPayAndRec", u"查询收支"}, kCheckTab{"TsCheck", u"票据打印"},
    kSearchCheckTab{"TsSearchCheck", u"查询票据打印记录"}, kInvoiceTab{"TsSignInvoice", u"发票签收"},
    kSearchInvoiceTab{"TsSearchSignInvoice", u"查询发票签收记录"}, kWriteOffTab{"TsWriteOffsBill", u"单据核销"},
    kSearchWriteOffTab{"TsSearchWriteOffsBill", u"查询单据核销记录"}, kLetterTab{"TsContactLetter", u"联络函件"},
    kSearchLetterTab{"TsSearchContactLetter", u"查询联络函件记录"};

template <class T>
T *OpenTab(QWidget *from, const TabNames &t)
{
    return ShowTabOf<T>(from, QLatin1String(t.tab), QString::fromUtf16(t.caption));
}

} // namespace qx::followup
