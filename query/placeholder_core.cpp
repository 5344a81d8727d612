// Query logic is added to zolb_query_core.
