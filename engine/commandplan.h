#pragma once

#include "model/computer.h"
#include "transcript/plannedcommand.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// The commands of a check in the order they run: ping for every host, arp -a once,
/// nslookup for every host. Empty without hosts. The tools get each address in dotted
/// decimal (DottedDecimal), the descriptions name it as the file holds it.
std::vector<PlannedCommand> PlanCheck(const TComputers& hosts, const ToolPaths& tools);

/// The text enclosed in double quotes when it holds any of characters, else unchanged.
std::string EncloseInQuotesIfAny(const std::string& text, std::string_view characters);

/// How a command line hands an address to the Windows interpreter, which treats
/// & | < > ^ % " ( ) specially: such an address is enclosed in double quotes. Leading
/// blanks and tabs stay outside the quotes (the interpreter drops them); a blank or tab
/// after other characters ("1. 2.3.4") is enclosed, since it would split the address.
std::string QuoteForWindowsInterpreter(const std::string& argument);
/// The platform's choice: Windows: QuoteForWindowsInterpreter; Linux, whose interpreter
/// treats the special characters as plain ones: the same rule for blanks and tabs only.
std::string QuoteArgumentForInterpreter(const std::string& argument);
/// Leading blanks and tabs unquoted, the rest enclosed in double quotes when it holds any
/// of characters.
std::string QuoteAfterLeadingBlanks(const std::string& argument, std::string_view characters);
