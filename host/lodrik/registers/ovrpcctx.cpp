// The host's end of the chain of register contexts: what no context
// answered is the host's to do; its own descriptors need no copies.
#include "hostapi/ovrpcctx.h"

#include "hostapi/lodrik_exports.h"

OvRpcCtx::~OvRpcCtx() = default;
int OvRpcCtx::RequestCopiesA(RegisterDescriptor*, int) { return 0; }
int OvRpcCtx::ForwardA(RegisterDescriptor*, int) { return 0; }
int OvRpcCtx::ForwardB(RegisterDescriptor*, int) { return 0; }
int OvRpcCtx::RequestCopiesB(RegisterDescriptor*, int) { return 0; }
void OvRpcCtx::Relink() {
  next = lodrik::HostContextChainHead();
  lodrik::HostContextChainHead() = this;
}
