#pragma once
// Check of a telephone number typed by the user.

#include <string>

// True when the number is empty or made of a first character among '0'-'9',
// '-', '+', '*', '#' and then only digits and '-', with at most 20 digits
// ('*' and '#' count, '+' and '-' do not). Nothing is stripped.
bool IsPhoneNumberValid(const std::string& number);
