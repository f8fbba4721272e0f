#pragma once
// Waiting for result codes. Verbose texts ("\nOK\r", "ERROR", "BND: ") are
// found anywhere in the unread bytes, as the channel's waits do. A numeric
// result code counts only as a whole result line: the digit and its CR at the
// start of the unread bytes or right after a CR or LF. So "<echo>\r4\r" is a
// refusal and "0\r" alone an ok, while a digit inside other text ("24.4\r\n")
// is neither.

#include <cstdint>
#include <string>
#include <string_view>

#include "AtLink.h"

struct WaitText {
  std::string_view text;  // plain text; unused for a code
  char code = 0;          // numeric result code ('0', '4'); 0: plain text

  static WaitText Plain(std::string_view t) { return {t, 0}; }
  static WaitText Code(char c) { return {{}, c}; }
  bool empty() const { return code == 0 && text.empty(); }
};

// The ok and error results of the two result forms.
WaitText OkWait(bool numeric);     // "\nOK\r", or the line "0"
WaitText ErrorWait(bool numeric);  // "\nERROR\r", or the line "4"

// Offset of the code's result line in bytes; npos when there is none.
size_t FindResultLine(std::string_view bytes, char code);

// Offset of the text in the link's unread bytes without waiting; negative
// when absent.
int FindWaitText(IAtLink& link, const WaitText& t);

// The link's WaitFor and WaitForEither over wait texts: the offset of the
// match, or negative on time-out (-1 when the link is not usable). Plain
// texts go straight to the link's own waits.
int WaitForText(IAtLink& link, const WaitText& t, uint32_t ms);
int WaitForEitherText(IAtLink& link, const WaitText& first, const WaitText& second, uint32_t ms,
                      bool* secondMatched);
