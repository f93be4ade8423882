// A host that takes no connection, on loopback: a listening TCP socket on a
// free port whose queue holds one connection, so that the connect after it
// is never answered.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

// Sets the listening socket and its port; a failure ends the calling test
// (call it under ASSERT_NO_FATAL_FAILURE).
inline void ListenWithOneSlot(int& listening, int& port) {
  listening = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(a);
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&a), &length), 0);
  ASSERT_EQ(::listen(listening, 0), 0);
  port = ntohs(a.sin_port);
}
