#pragma once
// ANAF's verdict on an invoice XML sent to its validation, read from the answer that reached it.

#include <string>

// True when the body's characters 2 to 13 (counting from 1) are exactly "\"stare\":\"ok\"". The
// first character may take several bytes of UTF-8; the mark itself is ASCII.
bool marksValid(const std::string &body);

// Sets `validat` for a 200 answer that marks the XML valid; otherwise sets `err` to the reason:
// the body of a 200 answer, else the status with its text and the body. `operation` names the
// variant in the error texts.
void judgeValidation(const char *operation, int statusCode, const std::string &statusText, const std::string &body,
                     bool &validat, std::string &err);
