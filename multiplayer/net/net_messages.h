// The names of the messages the connections deliver and the lobby and the
// loading screen exchange between machines (their payloads are described by
// the wire table, wire_table.h), and the owner query by which the host learns
// whose car a client's input is for.
#pragma once

#include <cstdint>

#include "engine/core/type_record.h"

// The connections' own records (net_records.h).
QZ_MESSAGE(qzServerMessage);
QZ_MESSAGE(qzConnectMessage);
QZ_MESSAGE(qzDisconnectMessage);

// The lobby's messages.
QZ_MESSAGE(qzLogin);
QZ_MESSAGE(qzHostMessage);
QZ_MESSAGE(qzKickedMessage);
QZ_MESSAGE(qzStartLoadMessage);
QZ_MESSAGE(qzPlayerMessage);
QZ_MESSAGE(qzLobbyPingMessage);
QZ_MESSAGE(qzChatMessage);

// The loading screen's readiness messages.
QZ_MESSAGE(qzLoadingMessage);
QZ_MESSAGE(qzLoadScript);
QZ_MESSAGE(qzStartGame);

// Asked of the entity a client's frame is for, when only its owner may send
// it: the entity writes the client ID that controls it (a car: its
// controlling client); one that does not answer leaves 0, which is nobody.
// Never framed.
QZ_MESSAGE(qzNetOwnerQuery);
struct qzNetOwnerQuery {
  int32_t clientId = 0;
};
