#include "PinEchoMask.h"

#include <cstring>
#include <vector>

namespace {
constexpr std::string_view kPinMask = "****";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Blank(char c) { return c == ' ' || c == '\t'; }
bool LineEnd(char c) { return c == '\r' || c == '\n'; }

enum class CodeKind : uint8_t { None, Partial, AllFields, OneField };

struct CodeForm {
  std::string text;  // up to and with the '*' in front of the first password
  CodeKind kind;
};

// The service codes that carry a password (blanks left out).
const std::vector<CodeForm>& CodeForms() {
  static const std::vector<CodeForm> forms = [] {
    // Call barring: all, outgoing, international, international but home,
    // all incoming, incoming when roaming, all outgoing, all incoming.
    const char* const barring[] = {"330", "33", "331", "332", "333", "35", "351", "353"};
    std::vector<CodeForm> f;
    for (const char* pin : {"**04*", "**042*", "**05*", "**052*"}) f.push_back({pin, CodeKind::AllFields});
    // The barring password's change: the old, the new and the new again,
    // registered with "**03" or "*03".
    for (const char* reg : {"**03*", "*03*"}) {
      f.push_back({std::string(reg) + "*", CodeKind::AllFields});
      for (const char* sc : barring) f.push_back({std::string(reg) + sc + "*", CodeKind::AllFields});
    }
    // Activation, deactivation, interrogation, registration, erasure.
    for (const char* prefix : {"*", "#", "*#", "**", "##"})
      for (const char* sc : barring) f.push_back({std::string(prefix) + sc + "*", CodeKind::OneField});
    return f;
  }();
  return forms;
}

CodeKind Classify(std::string_view code) {
  bool partial = false;
  for (const CodeForm& f : CodeForms()) {
    if (f.text == code) return f.kind;
    if (f.text.size() > code.size() && std::string_view(f.text).substr(0, code.size()) == code) partial = true;
  }
  return partial ? CodeKind::Partial : CodeKind::None;
}
}  // namespace

void CPinEchoMask::Feed(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    if (m_state == State::Idle) {
      // Most of a stream is no command: pass it in one piece up to a '+' or
      // the A that may begin an "ATD"; inside a command line also up to
      // what ends a string, a command or the line.
      const char* stop = p;
      if (m_inLine) {
        while (stop < end && *stop != '+' && (*stop | 0x20) != 'a' && *stop != ';' && *stop != '"' &&
               !LineEnd(*stop))
          ++stop;
        CountLine(static_cast<size_t>(stop - p));
      } else {
        while (stop < end && *stop != '+' && (*stop | 0x20) != 'a') ++stop;
      }
      out.append(p, static_cast<size_t>(stop - p));
      p = stop;
      if (p == end) break;
    }
    if (m_inLine) CountLine(1);
    Step(*p++, out);
  }
}

void CPinEchoMask::Step(char c, std::string& out) {
  // A byte that ends a name, a field or the mask is looked at once more from
  // Idle: it may be the '+' of the next command ("AT+CLCK=?;+CPIN=1234") or
  // the A of the next line.
  for (;;) {
    switch (m_state) {
      case State::Idle:
        out.push_back(c);
        if (LineEnd(c)) {
          m_inLine = false;
          m_lineQuoted = false;
          return;
        }
        if (m_inLine) {
          // A string's text is no command: AT+CPBW=1,"12",129,"a;D*33*1#".
          if (c == '"') m_lineQuoted = !m_lineQuoted;
          if (m_lineQuoted || c == '"') return;
          // The next command of the line: a basic one or a dial
          // ("AT+CMEE=2;D**04*...", "ATE1;D*33*..."), or an extended one.
          if (c == ';') {
            m_state = State::AtT;
            return;
          }
        }
        if (c == '+') m_state = State::Plus;
        else if (c == 'A' || c == 'a') m_state = State::AtA;
        return;
      case State::AtA:
        if (c == 'T' || c == 't') {
          out.push_back(c);
          m_state = State::AtT;
          m_inLine = true;
          m_lineQuoted = false;
          m_lineLen = 0;
          return;
        }
        m_state = State::Idle;
        continue;
      case State::AtT:
        if (c == 'D' || c == 'd') {
          out.push_back(c);
          m_state = State::Dial;
          return;
        }
        // Basic commands in front of the dial ("ATE0D**04*...", "AT&F S7=60 D").
        if (c == '&' || c == '\\') {  // "&D2" sets the DTR mode: no dial
          out.push_back(c);
          m_state = State::BasicArg;
          return;
        }
        if (Blank(c) || Letter(c) || Digit(c) || c == '=' || c == '?') {
          out.push_back(c);
          return;
        }
        m_state = State::Idle;
        continue;
      case State::BasicArg:
        if (Letter(c)) {
          out.push_back(c);
          m_state = State::AtT;
          return;
        }
        m_state = State::Idle;
        continue;
      case State::Dial:
        // The tone and pulse modifiers mean nothing to a cellular module.
        if (Blank(c) || c == 'T' || c == 't' || c == 'P' || c == 'p') {
          out.push_back(c);
          return;
        }
        m_state = c == '*' || c == '#' ? State::Code : State::Idle;
        m_codeLen = 0;
        continue;
      case State::Code: {
        // A module skips blanks in a dial string.
        if (Blank(c)) {
          out.push_back(c);
          return;
        }
        CodeKind kind = CodeKind::None;
        if ((c == '*' || c == '#' || Digit(c)) && m_codeLen < sizeof m_code) {
          m_code[m_codeLen] = c;
          kind = Classify(std::string_view(m_code, m_codeLen + 1u));
        }
        if (kind == CodeKind::None) {
          m_state = State::Idle;
          continue;
        }
        out.push_back(c);
        ++m_codeLen;
        if (kind != CodeKind::Partial) {
          m_state = State::Lead;
          m_dial = true;
          m_dialOne = kind == CodeKind::OneField;
          m_quoted = false;
          m_valueLen = 0;
          m_leadStars = 0;
        }
        return;
      }
      case State::Plus:
        if (c == 'C' || c == 'c') {
          out.push_back(c);
          m_state = State::Name;
          m_nameLen = 0;
          return;
        }
        if (Blank(c)) {
          out.push_back(c);
          return;
        }
        m_state = State::Idle;
        continue;
      case State::Name: {
        if (c == '=') {
          out.push_back(c);
          const std::string_view name(m_name, m_nameLen);
          m_state = State::Equals;
          m_field = 0;
          m_quoted = false;
          m_dial = false;
          m_dialOne = false;
          m_leadStars = 0;
          m_valueLen = 0;
          if (name == "PIN" || name == "PIN2") {
            m_firstSecret = 0;  // PIN, or PUK and new PIN
            m_lastSecret = 1;
          } else if (name == "PWD") {
            m_firstSecret = 1;  // facility, old and new password
            m_lastSecret = 2;
          } else if (name == "LCK") {
            m_firstSecret = 2;  // facility, mode, password, class
            m_lastSecret = 2;
          } else if (name == "ACM") {
            m_firstSecret = 0;  // PIN2
            m_lastSecret = 0;
          } else if (name == "AMM") {
            m_firstSecret = 1;  // maximum, PIN2
            m_lastSecret = 1;
          } else if (name == "PUC") {
            m_firstSecret = 2;  // currency, price per unit, PIN2
            m_lastSecret = 2;
          } else if (name == "GAUTH") {
            m_firstSecret = 3;  // context, protocol, user name, password
            m_lastSecret = 3;
          } else if (name == "PBS") {
            m_firstSecret = 1;  // storage, PIN2 (of "FD")
            m_lastSecret = 1;
          } else if (name == "MAR") {
            m_firstSecret = 0;  // phone lock code
            m_lastSecret = 0;
          } else {
            m_state = State::Idle;
          }
          return;
        }
        if (Blank(c)) {
          out.push_back(c);
          return;
        }
        const char u = Upper(c);
        if ((Letter(u) || Digit(u)) && m_nameLen < sizeof m_name) {
          out.push_back(c);
          m_name[m_nameLen++] = u;
          return;
        }
        m_state = State::Idle;
        continue;
      }
      case State::Equals:
        if (Blank(c)) {
          out.push_back(c);
          return;
        }
        if (c == '?') {  // the test form
          m_state = State::Idle;
          continue;
        }
        m_state = m_firstSecret == 0 ? State::Lead : State::Field;
        continue;
      case State::Field:
        // A facility is quoted and a mode a number: a '+' outside quotes
        // starts the next command.
        if (LineEnd(c) || (!m_quoted && (c == ';' || c == '+'))) {
          m_state = State::Idle;
          continue;
        }
        out.push_back(c);
        if (c == '"') {
          m_quoted = !m_quoted;
        } else if (!m_quoted && c == ',' && ++m_field == m_firstSecret) {
          m_state = State::Lead;
        }
        return;
      case State::Lead:
        if (Blank(c)) {
          out.push_back(c);
          return;
        }
        if (m_dialOne && c == '*') {
          // An empty barring password; or, in a line as shown, the mask,
          // which is made of the field separator itself.
          if (m_watch && ++m_leadStars == kPinMask.size()) m_maskSeen = true;
          if (m_watch) {
            out.push_back(c);
            return;
          }
          m_state = State::Idle;
          continue;
        }
        if (LineEnd(c) || c == ';' || (m_dial && c == '#') || m_leadStars > 0) {
          m_state = State::Idle;
          continue;
        }
        if (c == ',' && !m_dial) {  // an empty password: nothing to hide
          out.push_back(c);
          if (++m_field > m_lastSecret) m_state = State::Idle;
          return;
        }
        out.append(kPinMask);
        m_run.clear();
        m_state = State::Value;
        continue;
      case State::Value:
        if (LineEnd(c) || (!m_quoted && c == ';') || m_valueLen >= kMaxValue ||
            (m_dial && c == '#') || (m_dialOne && c == '*')) {
          EndValue();
          m_state = State::Idle;
          continue;
        }
        // A service code's fields ('*' between) are one mask whatever they hold.
        if (!m_dial && !m_quoted && c == ',') {
          if (m_field == m_lastSecret) {  // the +CLCK class after it is shown
            EndValue();
            m_state = State::Idle;
            continue;
          }
          ++m_field;  // the second password: under the same mask
        } else if (!m_dial && c == '"') {
          m_quoted = !m_quoted;
        }
        ++m_valueLen;
        if (m_watch) m_run.push_back(c);
        return;
    }
  }
}

void CPinEchoMask::CountLine(size_t n) {
  // No command line is this long: what follows is a stream, where a quote
  // must not hide a command.
  m_lineLen += n;
  if (m_lineLen > kMaxValue) {
    m_inLine = false;
    m_lineQuoted = false;
  }
}

void CPinEchoMask::EndValue() {
  if (!m_watch) return;
  // A module skips the blanks after a value.
  std::string_view run(m_run);
  while (!run.empty() && Blank(run.back())) run.remove_suffix(1);
  if (run == kPinMask) m_maskSeen = true;
}

bool CPinEchoMask::ShowsMask(std::string_view text) {
  CPinEchoMask m;
  m.m_watch = true;
  std::string out;
  m.Feed(text, out);
  if (m.m_state == State::Value) m.EndValue();
  return m.m_maskSeen;
}
