#pragma once
#include "widgets/SideGroupBar.h"

#include <QList>
#include <QString>

namespace qx::quotations {

// What makes a quote a quote and a contract a contract: both live in TQuo
// and TQuos and are edited by the same window; they differ in captions,
// authority codes, numbering, layouts, print menus and a few rules.
struct BillKind {
    bool contract = false;
    QString formName, caption, flag;
    int numberRule = 2;
    // Header captions and pick lists.
    QString typeCaption, typeList, estateList, titleCaption, quoterCaption, clauseCaption; // clause: "…条款%1"
    QString requiredMessage;
    int captionGrid = 12;              // delivery and payment captions
    QString sideTitleFormat;           // "报价资料管理 - [%1]"
    QString estateTitle;               // the 业务状态 list's editor
    QList<ui::SideEntry> extraSide;    // after the common entries
    // Authority codes.
    QString newCode, editCode, deleteCode, auditCode, printCode, filterCode, seeAllCode;
    QString upCode, downCode, exportCode, refreshCode;
    QString mailCode;                  // 发送邮件 (ours)
    QString partNewCode, partEditCode, partDeleteCode, partPrintCode;
    QString sideCodes[8];              // type, state, deliver mode/place, pay mode/place, currency, sign
    // Layouts, print menus, report datasets, exports.
    int itemGrid = 15, partGrid = 16, printId = 5, partPrintId = 6;
    QString listDataset, itemDataset, partDataset, itemExport, partExport;
    QString paramsConfig, partsConfig; // show the item parameters / components
    QString itemFormulaEmpty, partFormulaEmpty;
    QString filterCommand;             // also the locate dialog's name
    QString filterCaption;
    int filterGrid = 11;
    QString itemMode, partMode;        // goods selector modes
    int listLimit = 0;                 // the most recent n only (0: all)
};

// The statements of a document's item lines (one "?": the number) and of
// an item's component lines ("?": the item's key, then the number), with
// the goods columns shown beside them.
QString LinesSql(bool items);

BillKind QuoteKind();
BillKind PactKind();

} // namespace qx::quotations
