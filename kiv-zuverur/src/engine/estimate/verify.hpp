// Reading resource receipts back from the estimate answer: an object is
// taken only when it holds every member a receipt needs, with the right
// type, and its "clock" is the one its estimate implies.
#pragma once

#include <optional>

#include "json.hpp"
#include "zuverur_resource/zuverur_resource_receipt.hpp"

namespace kiv_zuverur::engine::estimate::verify {

// The receipt a "kind": "zuverur-resource" object holds, doubles read back
// bit for bit from their "_bits" members; none for anything else.
std::optional<zuverur_resource_receipt::ResourceReceipt> read_receipt(const json::Json& value);

}  // namespace kiv_zuverur::engine::estimate::verify
