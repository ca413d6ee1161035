// @brief The message box of a program that stops: what happened, in the window's own name.
#pragma once

#include <string>

namespace fu {

/// Says, in a message box over no window, that the program stopped and why (`what`, in the
/// ANSI code page as std::exception gives it). Returns once the person has closed it, at once
/// where no box can show.
void ShowStopped(const char* what);

/// A message box of the program's own, with its name as the title.
void ShowMessage(const std::wstring& text, unsigned icon);

}  // namespace fu
