// Wide device text and the host's UTF-8: conversions and the case rules of device names.
#pragma once

#include <string>
#include <string_view>

// text.cpp
// UTF-8 from device text; characters that UTF-8 cannot carry (surrogates, values past U+10FFFF)
// make the conversion fail, so a name never changes on its way to the host.
bool utf8_from_wide(std::wstring_view text, std::string* out);
std::string utf8_from_wide(std::wstring_view text);  // such characters become U+FFFD
// Device text from UTF-8; fails on malformed or overlong sequences.
bool wide_from_utf8(std::string_view text, std::wstring* out);
std::wstring wide_from_utf8(std::string_view text);  // malformed bytes become U+FFFD
// Device names (files, registry keys and values, modules) compare without regard to case.
wchar_t wide_fold(wchar_t c);
std::wstring wide_fold(std::wstring_view text);  // every character folded
bool wide_iequal(std::wstring_view a, std::wstring_view b);
// A name against a pattern of '*' (any run) and '?' (any one character).
bool wide_wildcard_match(std::wstring_view pattern, std::wstring_view name);
