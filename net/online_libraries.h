// The libraries of online play, opened on first use. libcurl and libnice bring some fifty more
// shared libraries with them (TLS, Kerberos, LDAP, GLib, GIO, UPnP); linked to the program they
// would all be mapped and relocated before main, though nothing online runs before the first
// frame. Instead the first lobby request or link opens them with dlopen() and resolves the
// functions the net code calls into a table, as SDL does for its back-ends.
//
// Only http.cpp and peer_link.cpp include this header. They call through the table (`lib.f(...)`
// for each C function f), never the functions themselves: the program is not linked to these
// libraries, so a direct call does not link. The tables are never unloaded (GLib cannot be).
#pragma once

// The type-checking wrappers of curl_easy_setopt and curl_easy_getinfo are macros that call the
// functions by name; calls through the table cannot go through them.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <gio/gio.h>
#include <nice/agent.h>

#define LUMIVEX_CURL_FUNCTIONS(X)                                                                                   \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_perform) X(curl_easy_getinfo)           \
    X(curl_easy_cleanup) X(curl_slist_append) X(curl_slist_free_all) X(curl_strnequal)

#define LUMIVEX_NICE_FUNCTIONS(X)                                                                                   \
    X(nice_debug_enable) X(nice_debug_disable) X(nice_agent_new_full) X(nice_agent_add_local_address)             \
    X(nice_agent_add_stream) X(nice_agent_set_stream_name) X(nice_agent_attach_recv) X(nice_agent_set_relay_info) \
    X(nice_agent_gather_candidates) X(nice_agent_parse_remote_stream_sdp) X(nice_agent_set_remote_credentials)    \
    X(nice_agent_set_remote_candidates) X(nice_agent_generate_local_stream_sdp) X(nice_agent_get_selected_pair)   \
    X(nice_agent_send) X(nice_agent_close_async) X(nice_candidate_free) X(nice_address_init)                      \
    X(nice_address_set_from_string) X(nice_address_to_string) X(nice_address_get_port) X(nice_address_ip_version) \
    X(g_free) X(g_error_free) X(g_error_matches) X(g_slist_free_full) X(g_main_context_new)                       \
    X(g_main_context_unref) X(g_main_context_iteration) X(g_main_context_wakeup) X(g_main_context_invoke)         \
    X(g_main_context_push_thread_default) X(g_main_context_pop_thread_default)                                    \
    X(g_main_context_get_thread_default) X(g_timeout_source_new) X(g_source_set_callback) X(g_source_attach)      \
    X(g_source_unref) X(g_object_set) X(g_object_unref) X(g_object_class_find_property) X(g_signal_connect_data)  \
    X(g_signal_handlers_disconnect_matched) X(g_cancellable_new) X(g_cancellable_cancel)                          \
    X(g_cancellable_is_cancelled) X(g_resolver_get_default) X(g_resolver_lookup_by_name_async)                    \
    X(g_resolver_lookup_by_name_finish) X(g_resolver_free_addresses) X(g_inet_address_get_family)                 \
    X(g_inet_address_to_string) X(g_io_error_quark)

#define LUMIVEX_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;

// libcurl's functions that net/http.cpp calls.
struct CurlLibrary {
    LUMIVEX_CURL_FUNCTIONS(LUMIVEX_LIBRARY_FUNCTION)
};

// libnice's, and the GLib, GObject and GIO functions around it, that net/peer_link.cpp calls.
struct NiceLibrary {
    LUMIVEX_NICE_FUNCTIONS(LUMIVEX_LIBRARY_FUNCTION)
};

#undef LUMIVEX_LIBRARY_FUNCTION

// The table, the library opened and resolved by the first call (safe from any thread; later
// calls return the same answer at once). Null when the library or one of its functions is
// missing: the reason is logged once as a warning, and online play fails with a message while
// the offline game runs on.
const CurlLibrary* LoadCurlLibrary();
const NiceLibrary* LoadNiceLibrary();
