#pragma once

#include <string>
#include <string_view>

namespace obst {

// The text an error is shown with: its whole message, with a full stop appended when the
// message is not empty and its last character sorts above ".", and each NUL, which neither a
// message box nor a terminal shows, as the replacement character U+FFFD, the symbol for a
// character that cannot be shown.
std::string ErrorDisplayText(std::string_view message);

// A byte as a message shows one it cannot show as it is: \xHH.
std::string EscapedByte(unsigned char byte);

// Writes the display text of message, and a line end, to standard error: how the command-line
// programs report an error. Control characters, which a terminal would act on, show as \xHH.
void WriteErrorLine(std::string_view message);

// Writes text whole to standard output and flushes it, or throws an EError saying why: how the
// command-line programs print, so that output lost to a full disk or a closed pipe does not
// end as a success. Without flush the text may wait in the buffer, for a later write that
// flushes, and so may the error.
void WriteOutput(std::string_view text, bool flush = true);

} // namespace obst
