-- The number of rows of 发票报销, kept so that counting costs nothing, and
-- without a row that every write of the company passes through: each
-- statement adds the rows it inserted or deleted once, into the slot of its
-- server process (or the next one free), and the count is the sum of the slots. Run inside the
-- provisioning transaction with search_path set to the company's schema and
-- 发票报销 locked against writes, so that the total it starts from is exact;
-- counter_functions_postgresql.sql follows it.
CREATE TABLE 发票报销_数量 (
    槽 integer PRIMARY KEY CHECK (槽 >= 0 AND 槽 < 64),
    数量 bigint NOT NULL
);
INSERT INTO 发票报销_数量 (槽, 数量) SELECT s, 0 FROM generate_series(0, 63) AS s;
UPDATE 发票报销_数量 SET 数量 = (SELECT count(*) FROM 发票报销) WHERE 槽 = 0;
