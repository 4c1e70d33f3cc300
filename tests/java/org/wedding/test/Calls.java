package org.wedding.test;

import java.util.ArrayList;
import java.util.List;

// What the Java stand-ins were asked to do, one line per call, for the
// native test to read back.
public final class Calls {
    private static final List<String> calls = new ArrayList<>();

    private Calls() {}

    public static synchronized void record(String call) {
        calls.add(call);
    }

    // Every call since the last take, one a line, and forgets them.
    public static synchronized String take() {
        String out = String.join("\n", calls);
        calls.clear();
        return out;
    }
}
