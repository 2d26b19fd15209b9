#pragma once
// "Throws this error with this message" for EXPECT_THAT on a callable, with gmock's matchers:
//
//   EXPECT_THAT([&] { q.post(); }, throwsMessage<DatabaseError>("dsDoc: ..."));
//   EXPECT_THAT([&] { load(); }, ThrowsMessage<ConfigError>(HasSubstr("tarvokin.ini")));
//
// A call that throws nothing, or another type, or a message that does not match fails the
// expectation and says which.

#include <gmock/gmock.h>

#include <string>

namespace tarvokin::testsupport {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::Throws;
using ::testing::ThrowsMessage;

// Error, its what() exactly `message`.
template <class Error>
auto throwsMessage(const std::string &message)
{
    return ThrowsMessage<Error>(::testing::StrEq(message));
}

} // namespace tarvokin::testsupport
