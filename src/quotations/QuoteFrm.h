#pragma once
#include "widgets/DocumentWindow.h"

namespace qx::quotations {

class TfrmQuote : public ui::DocumentWindow {
    Q_OBJECT
public:
    explicit TfrmQuote(QWidget *parent = nullptr);
};

} // namespace qx::quotations
