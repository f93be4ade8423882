/*
 * Links a scene and its connection by a pointer each way, passes sends on to the connection and
 * routes received messages to entities.
 */
#include "multiplayer/net/net_host_node.h"

#include "multiplayer/net/net_common.h"
#include "multiplayer/net/net_host.h"

qzNetHostNode::~qzNetHostNode() {
  // Only a link that still points here is cut: the connection may have been given to another scene
  // since.
  if (host && host->node == this) host->node = nullptr;
}

int32_t qzNetHostNode::NewId() { return TakeNetId(nextId_); }

void qzNetHostNode::SetConnection(qzNetHost* connection) {
  host = connection;
  if (connection) connection->node = this;
}

int32_t qzNetHostNode::SendReliable(int32_t target, int32_t messageId, const void* payload, int32_t size,
                                    int32_t clientId) {
  return host ? host->SendReliable(target, messageId, payload, size, clientId) : -1;
}

int32_t qzNetHostNode::SendUnreliable(int32_t target, int32_t messageId, const void* payload, int32_t size,
                                      int32_t clientId) {
  return host ? host->SendUnreliable(target, messageId, payload, size, clientId) : -1;
}

void qzNetHostNode::Deliver(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t extra) {
  // A message for an ID that no entity holds is dropped without a report.
  qzEntity* receiver = target == 0 ? DefaultListener() : FindEntity(target);
  if (receiver) receiver->HandleMessage(messageId, payload, size, extra);
}
