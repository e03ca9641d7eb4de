#pragma once

// The CLAP API as the plug-in and our own host use it: the CLAP 1.1 headers Debian ships
// (package dpf-source), plus the few declarations that header set lacks, written out below from
// the CLAP documentation. Each keeps the ABI of the published extension.

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>
#include <clap/plugin-features.h>
#include <clap/plugin.h>
#include <clap/stream.h>

extern "C"
{
    // clap.log: messages to the host, among them reports of misbehaviour.
    static constexpr char CLAP_EXT_LOG[] = "clap.log";

    enum
    {
        CLAP_LOG_DEBUG = 0,
        CLAP_LOG_INFO = 1,
        CLAP_LOG_WARNING = 2,
        CLAP_LOG_ERROR = 3,
        CLAP_LOG_FATAL = 4,
        CLAP_LOG_HOST_MISBEHAVING = 5,
        CLAP_LOG_PLUGIN_MISBEHAVING = 6,
    };
    typedef int32_t clap_log_severity;

    typedef struct clap_host_log
    {
        void (CLAP_ABI* log) (const clap_host_t* host, clap_log_severity severity, const char* msg);
    } clap_host_log_t;

    // clap.posix-fd-support: the host watches file descriptors for the plug-in on its main thread.
    static constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

    enum
    {
        CLAP_POSIX_FD_READ = 1 << 0,
        CLAP_POSIX_FD_WRITE = 1 << 1,
        CLAP_POSIX_FD_ERROR = 1 << 2,
    };
    typedef uint32_t clap_posix_fd_flags_t;

    typedef struct clap_plugin_posix_fd_support
    {
        void (CLAP_ABI* on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
    } clap_plugin_posix_fd_support_t;

    typedef struct clap_host_posix_fd_support
    {
        bool (CLAP_ABI* register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
        bool (CLAP_ABI* modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
        bool (CLAP_ABI* unregister_fd) (const clap_host_t* host, int fd);
    } clap_host_posix_fd_support_t;

    // clap.tail: how many frames the plug-in keeps sounding after its input falls silent.
    static constexpr char CLAP_EXT_TAIL[] = "clap.tail";

    typedef struct clap_plugin_tail
    {
        uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
    } clap_plugin_tail_t;

    typedef struct clap_host_tail
    {
        void (CLAP_ABI* changed) (const clap_host_t* host);
    } clap_host_tail_t;

    // clap.audio-ports-config: a list of port configurations the host can choose from.
    static constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

    typedef struct clap_audio_ports_config
    {
        clap_id id;
        char name[CLAP_NAME_SIZE];
        uint32_t input_port_count;
        uint32_t output_port_count;
        bool has_main_input;
        uint32_t main_input_channel_count;
        const char* main_input_port_type;
        bool has_main_output;
        uint32_t main_output_channel_count;
        const char* main_output_port_type;
    } clap_audio_ports_config_t;

    typedef struct clap_plugin_audio_ports_config
    {
        uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
        bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
        bool (CLAP_ABI* select) (const clap_plugin_t* plugin, clap_id config_id);
    } clap_plugin_audio_ports_config_t;

    // clap.configurable-audio-ports: the host asks for a layout port by port. Newer hosts ask by the
    // stable id, older ones by the draft id; the interface is the same.
    static constexpr char CLAP_EXT_CONFIGURABLE_AUDIO_PORTS[] = "clap.configurable-audio-ports/1";
    static constexpr char CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT[] = "clap.configurable-audio-ports.draft1";

    typedef struct clap_audio_port_configuration_request
    {
        bool is_input;
        uint32_t port_index;
        uint32_t channel_count;
        const char* port_type;
        const void* port_details;
    } clap_audio_port_configuration_request_t;

    typedef struct clap_plugin_configurable_audio_ports
    {
        bool (CLAP_ABI* can_apply_configuration) (const clap_plugin_t* plugin,
                                                  const struct clap_audio_port_configuration_request* requests,
                                                  uint32_t request_count);
        bool (CLAP_ABI* apply_configuration) (const clap_plugin_t* plugin,
                                              const struct clap_audio_port_configuration_request* requests,
                                              uint32_t request_count);
    } clap_plugin_configurable_audio_ports_t;

    // The port type of the surround extension, which hosts may name in a request.
    static constexpr char CLAP_PORT_SURROUND[] = "surround";

    // clap.remote-controls: pages of up to eight parameters for a hardware controller. Hosts ask
    // by the stable id or by the older one; the interface is the same.
    static constexpr char CLAP_EXT_REMOTE_CONTROLS[] = "clap.remote-controls/2";
    static constexpr char CLAP_EXT_REMOTE_CONTROLS_COMPAT[] = "clap.remote-controls.draft/2";

    enum
    {
        CLAP_REMOTE_CONTROLS_COUNT = 8
    };

    typedef struct clap_remote_controls_page
    {
        char section_name[CLAP_NAME_SIZE];
        clap_id page_id;
        char page_name[CLAP_NAME_SIZE];
        clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
        bool is_for_preset;
    } clap_remote_controls_page_t;

    typedef struct clap_plugin_remote_controls
    {
        uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
        bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t page_index, clap_remote_controls_page_t* page);
    } clap_plugin_remote_controls_t;

    typedef struct clap_host_remote_controls
    {
        void (CLAP_ABI* changed) (const clap_host_t* host);
        void (CLAP_ABI* suggest_page) (const clap_host_t* host, clap_id page_id);
    } clap_host_remote_controls_t;
}
