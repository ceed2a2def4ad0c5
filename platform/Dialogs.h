// Message boxes. ShowMessage shows a text to the user in a modal box; without a screen (the
// offscreen platform of command-line hosts and tests) it writes the text to the standard error
// stream instead of waiting for a click nobody can make. A host or a test may take the messages
// itself by installing a handler.
#pragma once

#include <functional>
#include <string>

namespace kp {

using TShowMessageHandler = std::function<void(const std::string &Msg)>;

void ShowMessage(const std::string &Msg);
// Installs Handler (an empty one restores the box) and returns the one before.
TShowMessageHandler SetShowMessageHandler(TShowMessageHandler Handler);

} // namespace kp
