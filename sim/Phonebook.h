#pragma once
// The phonebook storages of the SIM as the Calls window ("LD", the last
// dialled numbers) and the SIM phonebook window ("SM") read and edit them:
// the +CPBR answer parsed into entries, the whole read, and the +CPBW
// commands that add, change and delete an entry.

#include <string>
#include <string_view>
#include <vector>

#include "AtLink.h"
#include "ModuleWait.h"

// One phonebook line.
struct PbEntry {
  // The dialling number as the module gives it, without quotes; with a '+'
  // put before it when type 145 says international and the module left the
  // '+' out.
  std::string number;
  std::string index;   // the storage place, decimal
  std::string name;    // without its quotes; may be empty
};

// The places of a "+CPBR: (1-250),40,14" test answer: the first range after
// the tag, of any size; a single place "(1)" is a range of one. False when
// the answer holds none.
bool ParseCpbrRange(std::string_view answer, long& first, long& last);

// Every +CPBR line of a read answer, in answer order:
//   +CPBR: <index>,"<number>",<type>,"<name>"[,<more fields>]
// The name ends at its own closing quote (a quote followed by a comma or
// the line's end), so commas and quotes inside it stay and the fields after
// it are not taken in; a missing name is empty. An empty number or type
// field still gives the entry. Blanks around fields are taken; the echo,
// the final result and other lines are skipped.
std::vector<PbEntry> ParseCpbrEntries(std::string_view answer);

enum class PbStorage {
  kLastDialled,  // "LD", the Calls window
  kSim,          // "SM", the SIM phonebook window
};

// Reads the whole storage: selects it, asks its places, reads them all.
// Runs with the caller's g_serialLock held. 1 with the entries (possibly
// none), -1 no link, -2 link not open, -3 the storage not selected, -4 no
// test answer, -5 no range in it or the read not answered; each failure
// with its message.
int ReadPhonebook(IAtLink* link, PbStorage storage, const Notifier& notify, bool numeric,
                  std::vector<PbEntry>& entries);

// Names the list shows and the command can carry: letters, digits, blank
// and underscore, at most 14.
constexpr size_t kPbNameMax = 14;
bool IsPhonebookNameValid(std::string_view name);
// The number without the separators people type between its digits
// (blanks, '-', '.', '/', brackets).
std::string WithoutSeparators(std::string_view number);

// "AT+CPBW=<index>,"<number>",<type>,"<name>"\r": type 145 for a number
// starting with '+', else 129; index "0" is left out (the first free
// place). Empty when the index is not decimal, the number after
// WithoutSeparators holds anything but digits, '*', '#' and a leading '+',
// or the name is not valid.
std::string CpbwWriteCommand(std::string_view index, std::string_view number, std::string_view name);
// "AT+CPBW=<index>\r"; empty when the index is not decimal.
std::string CpbwDeleteCommand(std::string_view index);

// Writes (or deletes, with an empty number and name) one entry of the
// selected storage with the caller's g_serialLock held. 0 done, -1 no link,
// -2 link not open, -3 no "OK" (refused: errorLine holds the module's
// answer), -4 not sent (CpbwWriteCommand refused the entry).
int WritePbEntry(IAtLink* link, std::string_view index, std::string_view number, std::string_view name,
                 bool numeric, std::string* errorLine);
int DeletePbEntry(IAtLink* link, std::string_view index, bool numeric, std::string* errorLine);
