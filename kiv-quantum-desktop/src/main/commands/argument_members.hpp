// The members each document a command takes may hold, at every depth: the
// "args" of the named tools (`locks`, `history`, `rewrite`, `taste`,
// `converge`, `study`, `telemetry`, `answer`), a visual edit and a search
// specification. The dispatcher checks a document against its table once it
// reads, before any body sees it, so that a misspelt member is refused
// naming its whole path ("`by.knd` is no member of ...") and a value of the
// wrong kind is refused naming it, never run as if absent. The documents the
// engine's own requests read (a job, a compile, a qec request, ...) are
// checked by the engine's tables where they are read.
#pragma once

#include <string>
#include <string_view>

#include "engine/members.hpp"
#include "main/frame/json_argument.hpp"

namespace kiv_zuverur_desktop {

// The shape of the document `command` takes for operation `op` (its "name"
// or "op" argument; empty for a command without one), or null where this
// table gives none: an operation the tool does not offer (its own refusal
// names the calls) or a document read elsewhere.
const kiv_zuverur::engine::members::Shape* document_shape(std::string_view command, std::string_view op);

// `read` when its document fits its command's table, else the refusal
// answer {"error": "... [J003]"} naming the member's whole path.
ArgumentReading<kiv_zuverur::json::Json> with_members_checked(ArgumentReading<kiv_zuverur::json::Json> read,
                                                              std::string_view command, std::string_view op);

// `answer`, the answer to a call whose document was checked, with a note for
// each member the page sends on purpose that the call passes over ("sealed:
// the marker names its seal by the statement; passed over") added to its
// "notes"; as it is when there is none, or when it is no JSON object.
std::string with_passed_over_noted(std::string answer, const kiv_zuverur::json::Json& document,
                                   std::string_view command, std::string_view op);

}  // namespace kiv_zuverur_desktop
