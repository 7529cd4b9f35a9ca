/*
 * Turns the JSON config into an OauthConfig in two steps: both accepted shapes are first reduced
 * to three element pointers, then one shared sequence reads each field by type. An error returns
 * at once, so no partly filled config gets out.
 */
#include "services/oauth/oauth_config.h"

namespace vc::services::oauth {
namespace {

using web::fail;
using web::Json;
using web::JsonError;
using web::Result;

constexpr std::string_view kConfigType = "struct OauthConfig";
// The array length is checked against this before elements 0 to 2 are indexed; an array of two or
// four gets the type error instead.
constexpr size_t kConfigFieldCount = 3;

Result<std::vector<uint16_t>, JsonError> read_ports(const Json& value) {
  if (!value.is_array()) return fail(web::invalid_type(value, "a sequence"));
  // An empty array stays an empty list, unlike null: bind_loopback then has no port to try and
  // fails, where null would mean port 0.
  std::vector<uint16_t> ports;
  for (const Json& element : value) {
    auto port = web::read_u16(element);
    if (!port) return fail(std::move(port).error());
    ports.push_back(*port);
  }
  return ports;
}

}  // namespace

Result<OauthConfig, JsonError> read_oauth_config(const Json& value) {
  // These point into value and own nothing, so value must outlive the reads below.
  const Json* ports = nullptr;
  const Json* response = nullptr;
  const Json* redirect_uri = nullptr;
  if (value.is_object()) {
    ports = web::find_member(value, "ports");
    response = web::find_member(value, "response");
    redirect_uri = web::find_member(value, "redirect_uri");
  } else if (value.is_array() && value.size() == kConfigFieldCount) {
    ports = &value[0];
    response = &value[1];
    redirect_uri = &value[2];
  } else {
    return fail(web::invalid_type(value, kConfigType));
  }

  // The fields in their declared order; the first fault is the answer.
  OauthConfig config;
  auto read_ports_field = web::read_optional(ports, read_ports);
  if (!read_ports_field) return fail(std::move(read_ports_field).error());
  config.ports = std::move(read_ports_field).value();
  auto read_response = web::read_optional(response, web::read_string);
  if (!read_response) return fail(std::move(read_response).error());
  config.response = std::move(read_response).value();
  auto read_redirect = web::read_optional(redirect_uri, web::read_string);
  if (!read_redirect) return fail(std::move(read_redirect).error());
  config.redirect_uri = std::move(read_redirect).value();
  return config;
}

}  // namespace vc::services::oauth
