// Questions with a "?" answer: the prompt is shown, an answer beginning with "?" shows the
// question's help block and the question is asked again.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/help.h"

namespace tolven {

/// Shows the prompt with `showPrompt`, reads the answer into `answer`; while the answer
/// begins with "?", shows `block` and asks again.
void askWithHelp(Console& console, std::string& answer, HelpBlock block,
                 const std::function<void()>& showPrompt);

/// As above, with a prompt written plainly.
void askWithHelp(Console& console, std::string& answer, HelpBlock block, std::string_view prompt);

}  // namespace tolven
