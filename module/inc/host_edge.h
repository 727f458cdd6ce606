#pragma once
// The host edge: every function of the module the host calls back (hooks in
// the host's cells, window and list handlers, dialog procedures and their
// row slots, the register context's chain, browse callbacks, threads) stops
// exceptions there. An exception that reaches the edge is reported to the
// host (its exception log, with the trace frames still open and the text of
// the exception) and the callback gives the host its answer for "failed" or
// "not handled"; nothing of C++ crosses into the host.
//
// A free function handed to the host as a pointer is wrapped where it is
// registered:
//     HostRightsHookCell() = HostEdge<&HostRightsHook>;           // 0 on failure
//     HostSetListCommandHandler(HostEdge<&MenuHostList, -1>);     // -1 on failure
// A method the host calls through its object wraps its body:
//     return GuardedCallback(0, [&] { return ...; });
//     return GuardedDialogEvent(controlId, eventCode, [&] { return ...; });
#include <type_traits>
#include <utility>

namespace mesora {

// The function id under which the edge reports what it stopped (the frames
// of the module functions the exception left reported it on the way).
inline constexpr int kHostEdgeFunctionId = 0;

// Reports the exception being handled to the host; called inside a catch
// block only. Never throws.
void ReportStoppedException(int functionId = kHostEdgeFunctionId) noexcept;

// Runs body and answers what it answers; when an exception leaves it, the
// exception is reported and answerOnFailure is answered.
template <class R, class F>
R GuardedCallback(R answerOnFailure, F&& body) noexcept {
  try {
    return static_cast<R>(std::forward<F>(body)());
  } catch (...) {
    ReportStoppedException();
    return answerOnFailure;
  }
}

// The same for a callback that answers nothing.
template <class F>
void GuardedCallback(F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
    ReportStoppedException();
  }
}

// What a dialog's event procedure answers when it failed: the event is
// dropped (handled, the dialog and its data stay as they were), except that
// a Cancel end goes on, so a failing procedure never holds a dialog open.
int DialogFailureAnswer(short controlId, short eventCode) noexcept;

// An event procedure's body behind the edge.
template <class F>
int GuardedDialogEvent(short controlId, short eventCode, F&& body) noexcept {
  return GuardedCallback(DialogFailureAnswer(controlId, eventCode), std::forward<F>(body));
}

namespace edge_detail {
template <auto Fn, auto Failure, class R, class... A>
R Call(A... a) noexcept {
  if constexpr (std::is_void_v<R>)
    GuardedCallback([&] { Fn(a...); });
  else
    return GuardedCallback(static_cast<R>(Failure), [&] { return Fn(a...); });
}
template <auto Fn, auto Failure, class R, class... A>
constexpr auto Of(R (*)(A...)) {
  return static_cast<R (*)(A...)>(&Call<Fn, Failure, R, A...>);
}
}  // namespace edge_detail

// The function Fn behind the edge, of Fn's own type, answering
// AnswerOnFailure (ignored for void) when an exception left Fn. One address
// per (Fn, answer): a cell holding it can be compared with it again.
template <auto Fn, auto AnswerOnFailure = 0>
inline constexpr auto HostEdge = edge_detail::Of<Fn, AnswerOnFailure>(Fn);

}  // namespace mesora
