#include "account/scriptablepage.h"

namespace zentrap::account {

ScriptablePage::~ScriptablePage() = default;

} // namespace zentrap::account
