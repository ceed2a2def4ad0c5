// The about box of the report's component editor: the product's logo, name and version, a
// copyright line and a home-page line, and an OK button. It has no stored layout; Init builds every
// control in code. Esc closes it like the OK button, and the keyword typed with Ctrl held changes
// its caption to the authors' credit. User-interface thread only.
#pragma once

#include "platform/Buttons.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

#include <string>

namespace kp {

class TfrmKPAbout : public TForm {
public:
    explicit TfrmKPAbout(TComponent *AOwner);
    ~TfrmKPAbout() override;

    void KeyDown(uint16_t &Key, TShiftState Shift) override;

    TImage *imgLogo = nullptr;
    TLabel *lblTitle = nullptr;
    TLabel *lblVersion = nullptr;
    TLabel *lblHome = nullptr;
    TLabel *lblCopyright = nullptr;
    TBitBtn *bbtOk = nullptr;

protected:
    void Init();

private:
    // The last letters typed with Ctrl held, at most as many as the keyword has.
    std::string FKeyword;
};

// The texts the box shows.
extern const std::string KPAboutProductName;
extern const std::string KPAboutVersion;
extern const std::string KPAboutCopyright;
extern const std::string KPAboutHome;
extern const std::string KPAboutCredit;

} // namespace kp
