/*
 * Names HTTP methods, builds up request headers by chaining, and answers any Curl send with an
 * unsupported error.
 */
#include "transport.hpp"

namespace kiv_zuverur_qpu::transport {

std::string_view method_name(Method method) {
  switch (method) {
    case Method::Get:
      return "GET";
    case Method::Post:
      return "POST";
    case Method::Put:
      return "PUT";
  }
  // A value the switch does not list falls back to GET.
  return "GET";
}

Request Request::header(std::string_view name, std::string value) && {
  headers.emplace_back(std::string(name), std::move(value));
  return std::move(*this);
}

// Works on a copy, so the original request keeps its headers as they were.
Request Request::header(std::string_view name, std::string value) const& {
  Request copy = *this;
  return std::move(copy).header(name, std::move(value));
}

QpuResult<Response> Curl::send(const Request&) const {
  return QpuError{QpuError::Unsupported{"the curl transport is not built into this version"}};
}

}  // namespace kiv_zuverur_qpu::transport
