#pragma once
// OvRpcCtx: a link of the host's chain of register contexts. When a list
// window needs private copies of a descriptor's tables, the host asks the
// chain's head; each context answers for its own descriptors and passes
// the rest on. A host class, linked from the host core library.
#include "hostapi/register_descriptor.h"

class __attribute__((visibility("default"))) OvRpcCtx {
 public:
  OvRpcCtx() = default;
  virtual ~OvRpcCtx();
  // A link is where the chain points: a copy would be a second link with
  // the same next and none pointing at it.
  OvRpcCtx(const OvRpcCtx&) = delete;
  OvRpcCtx& operator=(const OvRpcCtx&) = delete;
  // Makes the private copies the request flags ask for; 1 when done.
  virtual int RequestCopiesA(RegisterDescriptor* descriptor, int flags);
  virtual int ForwardA(RegisterDescriptor* descriptor, int flags);
  virtual int ForwardB(RegisterDescriptor* descriptor, int flags);
  virtual int RequestCopiesB(RegisterDescriptor* descriptor, int flags);
  // Clears the fields and links the context again at the chain's head.
  virtual void Relink();

  OvRpcCtx* next = nullptr;
};
