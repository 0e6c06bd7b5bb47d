// kestova-testserver: the server side of the Kestova wire protocol, with PostgreSQL behind it.
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "Listener.h"
#include "ServerOptions.h"

int main(int argc, char** argv) {
    try {
        testserver::ServerOptions options = testserver::parseServerOptions(argc, argv);
        testserver::ServerContext context(options);
        testserver::Listener listener(context);
        if (!options.portFile.empty()) {
            // Written under a temporary name and then renamed, so a process waiting for portFile
            // does not find it while the port is still being written.
            std::ofstream out(options.portFile + ".tmp");
            out << listener.port() << "\n";
            // Closing flushes the buffered port before the rename publishes it.
            out.close();
            if (std::rename((options.portFile + ".tmp").c_str(), options.portFile.c_str()) != 0)
                throw std::runtime_error("cannot write " + options.portFile);
        }
        // std::endl flushes, so a parent reading through a pipe gets the port before serving
        // starts.
        std::cout << "kestova-testserver listening on 127.0.0.1:" << listener.port() << std::endl;
        listener.serveForever();
    } catch (const std::invalid_argument& error) {
        // Must precede the std::exception handler, its base class, or the usage text and exit code
        // 2 would never be reached.
        std::cerr << "kestova-testserver: " << error.what() << "\n" << testserver::serverUsage();
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "kestova-testserver: " << error.what() << "\n";
        return 1;
    }
}
