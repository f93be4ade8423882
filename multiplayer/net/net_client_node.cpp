/*
 * Ties a scene to its connection by a pointer on each side, which the destructors clear so that
 * neither outlives its target. Send passes through the connection, and Deliver leads arriving
 * messages to an entity or the default listener.
 */
#include "multiplayer/net/net_client_node.h"

#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_common.h"

qzNetClientNode::~qzNetClientNode() {
  // A connection already given to another scene keeps it.
  if (client && client->node == this) client->node = nullptr;
}

int32_t qzNetClientNode::NewId() { return TakeNetId(nextId_); }

void qzNetClientNode::SetConnection(qzNetClient* connection) {
  client = connection;
  if (connection) connection->node = this;
}

int32_t qzNetClientNode::Send(int32_t target, int32_t messageId, const void* payload, int32_t size) {
  return client ? client->Send(target, messageId, payload, size) : -1;
}

void qzNetClientNode::Deliver(int32_t target, int32_t messageId, void* payload, int32_t size) {
  if (target == 0) return;
  qzEntity* receiver = target == 1 ? DefaultListener() : FindEntity(target);
  if (receiver) receiver->HandleMessage(messageId, payload, size, 0);
}
